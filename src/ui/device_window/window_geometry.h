#pragma once

#include "ui/device_window/size_model.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>

class OsFormUi;
class QWidget;

namespace platform {
struct PlacedFrame;
}

/// Keeps a device window in the shape of its picture: through page changes, maximising, rotation and
/// full screen.
class WindowGeometry : public QObject {
    Q_OBJECT

public:
    explicit WindowGeometry(OsFormUi& ui);

    SizeModel sizeModel() const;
    bool isLandscape() const { return m_landscape; }
    /// The window's own maximised state; for the window system it stays a normal window.
    bool isMaximized() const { return m_beforeMaximizing.has_value(); }
    bool isFullScreen() const { return m_beforeFullScreen.has_value(); }
    /// The size to which the window returns from landscape.
    QSize portraitSize() const { return m_portraitSize; }
    /// The usable part of the screen at a global point, or else of the primary screen.
    static QRect availableAreaAt(QPoint point);
    /// Those of the frame that the window manager put around the window, which the window's sizes leave room
    /// for.
    QSize frameMargins() const { return m_frameMargins; }

    /// Keeps the window large enough for a page that does not scale. The user's smaller size is remembered.
    void setPageRoom(QSize room);
    void fitToHeight(int height);
    /// Puts the window, not yet shown, at the corner of the free area of the screen at `point`, at the size
    /// it has there.
    void openOn(QPoint point);
    /// Leaves a maximised or full-screen window as it is.
    void fitToPreferredHeight();
    void rememberPortraitSize();
    void toggleMaximized();
    void setRotateAngle(int angle);
    void enterFullScreen();
    void leaveFullScreen();
    /// The user moves or resizes the window: it stays where the user takes it.
    void onUserDrag();

    /// Gives the width of a window docked at the right edge, so that the pair is centred together.
    void setDockedWidthSource(std::function<int()> source) { m_dockedWidth = std::move(source); }

signals:
    void maximizedChanged(bool maximized);
    void orientationChanged(bool landscape);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placement {
        QRect geometry;
        bool landscape = false;
    };

    /// What has been seen of the window on its way to its place.
    struct Return {
        QSize size; ///< that it was given
        QPoint lastSeen;
        int checks = 0;
    };

    void applyLimits();
    void applyOrientation(bool landscape);
    void fitToCursorScreen();
    void onResized(QSize oldSize);
    /// Leaves room for a frame that the window manager put around the window, and shrinks a window whose
    /// frame is larger than the screen's free area.
    void keepFrameOnScreen();
    /// Learns the margins of the frame where the server shows it, and gives the size at which the window
    /// fits the screen there, where it does not. Nothing is learnt of a frame caught between two sizes.
    std::optional<QSize> learnFrame(const platform::PlacedFrame& placed);
    /// Puts the window at `geometry`, and watches that it comes there.
    void putAt(const QRect& geometry);
    void resizeTo(QSize size);
    /// Maps the window anew where it is to be, where the window manager put it elsewhere and takes no place
    /// from a mapped window, as weston's does: back from full screen, maximised and back, turned.
    void checkPlace();
    void mapAnewAt(QRect area);
    /// Asks the window system for full screen, once the window is on the screen.
    void showFullScreen();
    /// The room for the window itself where it is, its frame's margins taken off.
    QSize availableSize() const;

    OsFormUi& m_ui;
    QWidget* m_window;
    std::function<int()> m_dockedWidth;
    QSize m_portraitSize;
    QSize m_pageRoom{0, 0}; // what the page on show needs, within the room that the screen gives
    QSize m_wantedPageRoom{0, 0};
    QSize m_frameMargins{0, 0}; // of the frame that the window manager put around the window
    std::optional<Placement> m_beforeMaximizing;
    std::optional<Placement> m_beforeFullScreen; // its orientation is the one to return to
    std::optional<Return> m_return;
    // Where the window is to be, as the X server is to show it: where the user had it before full screen,
    // or where it was put.
    std::optional<QPoint> m_place;
    bool m_keepPlace = false; // back from full screen where the user had it, whose frame Qt may not know
    bool m_fullScreenWhenExposed = false; // full screen is asked for where the window is not yet mapped
    QTimer m_returnCheck;
    bool m_landscape = false;
    bool m_placementChecked = false;
    bool m_adjusting = false; // the window passes through sizes that are neither corrected nor kept
};

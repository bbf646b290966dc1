#pragma once

#include <QObject>

#include <array>

class ConfigManager;
class QMouseEvent;
class MediaMenuWidget;
class OsFormUi;
class RotateWidget;
class ShareSwitch;
class TextToolTip;

/// Opens the popups of a device window at their buttons, one at a time, keeps them there, and closes
/// them on a press anywhere else or on Escape. They are popups that no window manager places or focuses,
/// so that the keyboard is the window's again as soon as they close.
class WindowPopups : public QObject {
    Q_OBJECT

public:
    WindowPopups(OsFormUi& ui, ConfigManager& config);

    void hideAll();
    /// Rejects the folder chooser or warning that a popup has opened.
    void closeDialogs();
    /// Tells the user that the window was not minimised, which some window managers do not do.
    void sayNotMinimised();

signals:
    void requestScreenRotateAngle(int angle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(QWidget* popup);
    void toggleMediaMenu();
    void openMediaFolder(const QString& folder);
    void openDocumentation();
    void showTip(const QString& text, const QWidget& button);
    void reposition();
    /// True when the press has been handled.
    bool onPress(QObject* watched, const QMouseEvent& press);
    void passOnPress(const QMouseEvent& press);
    bool isOnMediaButton(QPoint globalPoint) const;
    bool isInOpenPopup(const QObject* object) const;
    std::array<QWidget*, 3> popups() const;

    OsFormUi& m_ui;
    ShareSwitch* m_shareSwitch;
    RotateWidget* m_rotateWidget;
    MediaMenuWidget* m_mediaMenu;
    TextToolTip* m_tip;
    bool m_pressClosedMediaMenu = false; // so the click that ends this press must not open it again
};

#pragma once

#include <QColor>
#include <QDialog>

#include <optional>

class QFrame;
class QLabel;
class QTimer;

/// The rounded rectangle that a frameless window paints as its background.
struct CardStyle {
    QColor fill = QColor(0xFB, 0xFB, 0xFB);
    qreal radius = 16;
    qreal inset = 0;
};

/// Replaces the window's flags by `type` without a frame, and makes its background translucent.
/// On a desktop without translucency the window is cut to the shape that it paints.
void makeFrameless(QWidget* window, Qt::WindowFlags type = {});

/// Lets the left mouse button drag the frameless window that holds `handle`, from any point of `handle` that
/// no child claims.
void makeDraggable(QWidget* handle);

/// Fills `widget` with the card and draws its hairline outline. Call from paintEvent.
void paintCard(QWidget* widget, const CardStyle& style = {});

void addDropShadow(QWidget* widget, qreal blurRadius = 8);

/// Base of the frameless, draggable dialogs. A dialog either paints a card over its whole area
/// (setCard) or puts its widgets on a white frame with a shadow (addDialogFrame).
class FramelessDialog : public QDialog {
    Q_OBJECT

protected:
    explicit FramelessDialog(QWidget* parent);

    void setCard(const CardStyle& style = {});

    /// Fixes the dialog's size and returns the child "frame", which leaves room for its shadow.
    QFrame* addDialogFrame(QSize dialogSize);

    /// Gives the dialog the title that `label` shows, for task bars and window switchers, and keeps it so.
    void takeTitleFrom(QLabel* label);

    /// Lets the dialog become as narrow as `narrowest` where the window manager leaves it less room on the
    /// screen than its width, with the frame that it puts around it, as weston does on a small screen; the
    /// dialog places its widgets for the width that it has as it is resized.
    void allowNarrowing(int narrowest);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followTitleLabel();
    /// Narrows the dialog to the room that its frame leaves on the screen from where it lies.
    void fitWhereItLies();

    std::optional<CardStyle> m_card;
    QLabel* m_titleLabel = nullptr;
    int m_narrowest = 0;
    /// Looks for a while after each show where the window manager put the dialog, which Qt may not learn.
    QTimer* m_placementCheck = nullptr;
    int m_placementChecks = 0;
};

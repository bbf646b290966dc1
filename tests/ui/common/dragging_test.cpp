#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/list_dialog.h"
#include "ui/common/nm_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWindow>

TEST(FramelessDialog, FollowsALeftButtonDragOfItsCard)
{
    NmDialog dialog(nullptr, NmDialog::Information, NmDialog::ConfirmOnly);
    ASSERT_TRUE(showAndActivate(dialog));
    const QPoint grip = screenPosition(&dialog, {200, 120});

    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "3", "mousemove_relative", "7", "7", "mouseup", "3"});
    xdotool({"mousedown", "1", "mousemove_relative", "40", "30"});
    EXPECT_TRUE(waitUntil([&] { return screenPosition(&dialog, {200, 120}) == grip + QPoint(40, 30); }));
}

// The window manager can move a frameless window from the screen's corner without Qt hearing of it, and Qt
// then opens the window's popups at the corner. Each new dialog is a fresh chance for that.
TEST(FramelessDialog, OpensItsListsAtTheirFields)
{
    for (int dialog = 0; dialog < 10; ++dialog) {
        SCOPED_TRACE(dialog);
        ListDialog shown;
        ASSERT_TRUE(showAndActivate(shown));
        clickOn(shown.list);
        const QWidget* popup = shown.list->view()->window();
        ASSERT_TRUE(waitUntil([&] { return popup->isVisible() && popup->windowHandle()->isExposed(); }));
        const QPoint offset = screenPosition(popup, {}) - screenPosition(shown.list, {});
        EXPECT_LT(offset.manhattanLength(), shown.list->height() * 3) << offset.x() << ", " << offset.y();
        shown.list->hidePopup();
    }
}

// Qt knows where the pointer is also when it has lost where the window is, and puts a context menu there.
TEST(FramelessDialog, OpensAContextMenuAtThePointer)
{
    for (int dialog = 0; dialog < 5; ++dialog) {
        SCOPED_TRACE(dialog);
        ListDialog shown;
        ASSERT_TRUE(showAndActivate(shown));
        // A press where the last one was, and as soon, would be half of a double click.
        const QPoint pointer = screenPosition(shown.field, {20 + dialog * 40, 16});
        clickAt(pointer, Qt::RightButton);
        QWidget* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = QApplication::activePopupWidget();
            return menu && menu->windowHandle()->isExposed();
        }));
        const QPoint offset = screenPosition(menu, {}) - pointer;
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    }
}

#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/frameless.h"
#include "ui/common/nm_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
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

namespace {

/// A dialog with a list to choose from, as the feedback form's type.
class ListDialog : public FramelessDialog {
public:
    ListDialog()
        : FramelessDialog(nullptr)
        , list(new QComboBox(this))
    {
        setCard();
        setFixedSize(420, 300);
        list->setGeometry(40, 60, 240, 32);
        list->addItems({"One", "Two", "Three"});
    }

    QComboBox* const list;
};

} // namespace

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

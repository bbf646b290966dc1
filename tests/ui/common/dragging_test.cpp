#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/nm_dialog.h"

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

/*
 * Runs the shared checks of the chat and the scanner in a program that has no modules beside it,
 * passing the exact notices in the order Chinese, English.
 */
#include "features_without_modules.h"
#include "platform/web_view/web_view.h"
#include "support/support.h"

// No module lies beside this program.

TEST(WithoutModules, TheChatSaysThatItsBrowserCannotBeLoaded)
{
    expectChatSays({"无法加载对话所需的浏览器组件。请重新启动 Tarnix，如仍无法使用，请重新安装。",
                    "The browser component that the chat needs cannot be loaded. Start Tarnix again, and "
                    "reinstall it if that does not help."});
    // Missing, not Damaged: there is no file to find fault with.
    EXPECT_EQ(platform::browserEngineState(), platform::ModuleState::Missing);
}

TEST(WithoutModules, TheScannerSaysThatItCannotReadCodesAndTheKeyCanStillBeTyped)
{
    expectScannerSays({"二维码识别不可用。\n请返回并输入产品密钥。",
                       "QR code recognition is not available.\nPlease go back and type the product key."});
}

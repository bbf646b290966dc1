#include "features_without_modules.h"
#include "platform/web_view/web_view.h"
#include "support/support.h"

// Beside this program lie modules of another build under the names of its own, as when the package
// was upgraded while it ran. Any call into them ends the program.

TEST(ModulesOfAnotherBuild, TheChatSaysThatTarnixMustBeStartedAgain)
{
    expectChatSays({"Tarnix 已更新，需重新启动后才能使用对话。",
                    "Tarnix has been updated and must be started again to use the chat."});
    EXPECT_EQ(platform::browserEngineState(), platform::ModuleState::OfAnotherBuild);
}

TEST(ModulesOfAnotherBuild, TheScannerSaysThatTarnixMustBeStartedAgainAndTheKeyCanStillBeTyped)
{
    expectScannerSays({"Tarnix 已更新，需重新启动后才能扫描二维码。\n请返回并输入产品密钥。",
                       "Tarnix has been updated and must be started again to scan QR codes.\n"
                       "Please go back and type the product key."});
}

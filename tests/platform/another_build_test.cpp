#include "features_without_modules.h"
#include "platform/web_view/web_view.h"
#include "support/support.h"

// Beside this program lie modules of another build under the names of its own, which were there before it
// started: the installation is damaged, and starting again would not help. Any call into them ends the
// program.

TEST(ModulesOfAnotherBuildFromTheStart, TheChatSaysThatTarnixMustBeInstalledAgain)
{
    expectChatSays({"Tarnix 的安装已损坏（libtarnix_browser.so），请重新安装 Tarnix 后再使用对话。",
                    "The installation of Tarnix is damaged (libtarnix_browser.so). Reinstall Tarnix to use "
                    "the chat."});
    EXPECT_EQ(platform::browserEngineState(), platform::ModuleState::Damaged);
}

TEST(ModulesOfAnotherBuildFromTheStart, TheScannerSaysThatTarnixMustBeInstalledAgainAndTheKeyCanStillBeTyped)
{
    expectScannerSays(
        {"Tarnix 的安装已损坏（libtarnix_qr_detector.so），请重新安装 Tarnix。\n"
         "现在请返回并输入产品密钥。",
         "The installation of Tarnix is damaged (libtarnix_qr_detector.so). Reinstall Tarnix to "
         "scan QR codes.\nFor now, please go back and type the product key."});
}

/*
 * Checks how a chosen language is stored, announced and applied.
 */
#include "core/app_settings.h"
#include "core/language_manager.h"
#include "support/support.h"

#include <QCoreApplication>
#include <QSignalSpy>

TEST(Language, FollowsTheSystemUntilOneIsChosen)
{
    LanguageManager& manager = *LanguageManager::instance();
    // Looks up a text of Qt's own, which shows that Qt's translation changes along.
    const auto qtCancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };

    manager.loadSavedLanguage();
    EXPECT_EQ(manager.currentLanguage().code, "en_US");
    EXPECT_EQ(manager.currentLanguage().displayName, "System Default");

    const QSignalSpy changes(&manager, &LanguageManager::languageChanged);
    // An unknown name is ignored, so the two calls give one signal.
    manager.setLanguage("Klingon");
    manager.setLanguage("简体中文");
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(AppSettings::value("language"), "zh_CN");
    EXPECT_EQ(qtCancel(), "取消");

    // Following the system is stored as `auto`, not as the language it leads to.
    manager.setLanguage("跟随系统");
    EXPECT_TRUE(manager.isFollowingSystem());
    EXPECT_EQ(AppSettings::value("language"), "auto");
    EXPECT_EQ(qtCancel(), "Cancel");
}

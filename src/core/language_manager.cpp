#include "core/language_manager.h"

#include "core/app_settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

constexpr char kLanguageKey[] = "language";
constexpr char kFollowSystem[] = "auto";

LanguageInfo chinese()
{
    return {"zh_CN", "简体中文", ":/translations/zh_CN.qm", LanguageInfo::Chinese};
}

LanguageInfo english()
{
    return {"en_US", "English", ":/translations/en_US.qm", LanguageInfo::Other};
}

} // namespace

LanguageManager::LanguageManager()
    : m_current(chinese())
{
}

LanguageManager::~LanguageManager() = default;

LanguageManager* LanguageManager::instance()
{
    static LanguageManager manager;
    return &manager;
}

QList<LanguageInfo> LanguageManager::languages() const
{
    return {systemEntry(), chinese(), english()};
}

LanguageInfo LanguageManager::currentLanguage() const
{
    return m_followsSystem ? systemEntry() : m_current;
}

void LanguageManager::loadSavedLanguage()
{
    const QString saved = AppSettings::value(kLanguageKey, kFollowSystem).toString();
    for (const LanguageInfo& language : {chinese(), english()}) {
        if (language.code == saved)
            return select(language, false);
    }
    followSystemLanguage();
}

void LanguageManager::setLanguage(const QString& displayName)
{
    if (displayName == systemEntry().displayName)
        return followSystemLanguage();
    for (const LanguageInfo& language : {chinese(), english()}) {
        if (language.displayName == displayName)
            return select(language, false);
    }
    qWarning() << "Unknown language:" << displayName;
}

void LanguageManager::followSystemLanguage()
{
    select(systemEntry(), true);
}

LanguageInfo LanguageManager::systemEntry() const
{
    const QLocale preferred(QLocale::system().uiLanguages().value(0));
    LanguageInfo entry = preferred.language() == QLocale::Chinese ? chinese() : english();
    entry.displayName = tr("跟随系统");
    return entry;
}

bool LanguageManager::install(const LanguageInfo& language)
{
    auto ownTexts = std::make_unique<QTranslator>();
    if (!ownTexts->load(language.translationFile)) {
        qWarning() << "load language failed" << language.translationFile;
        return false;
    }
    if (!QCoreApplication::installTranslator(ownTexts.get())) {
        qWarning() << "Failed to install translator:" << language.translationFile;
        return false;
    }
    m_ownTexts = std::move(ownTexts);

    // Qt's own dialogs are written in English, so they need no catalogue for it.
    m_qtTexts = std::make_unique<QTranslator>();
    if (m_qtTexts->load("qtbase_" + language.code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTexts.get());
    return true;
}

void LanguageManager::select(const LanguageInfo& language, bool followsSystem)
{
    if (!install(language))
        return;
    m_current = language;
    m_followsSystem = followsSystem;

    const QString choice = followsSystem ? kFollowSystem : language.code;
    if (AppSettings::value(kLanguageKey, kFollowSystem) != choice)
        AppSettings::setValue(kLanguageKey, choice);
    emit languageChanged();
}

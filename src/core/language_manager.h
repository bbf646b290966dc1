#pragma once

#include <QList>
#include <QObject>

#include <memory>

class QTranslator;

struct LanguageInfo {
    enum Kind { Chinese = 0, Other = 1 };

    QString code; ///< such as "zh_CN"
    QString displayName;
    QString translationFile;
    Kind kind = Chinese;
};

/// The language of the user interface. GUI thread. Until one is installed, texts show in Chinese.
class LanguageManager : public QObject {
    Q_OBJECT

public:
    static LanguageManager* instance();

    /// The entry that follows the system, then the offered languages.
    QList<LanguageInfo> languages() const;
    /// The entry that follows the system, while that is chosen.
    LanguageInfo currentLanguage() const;
    bool isFollowingSystem() const { return m_followsSystem; }

    /// Installs the stored choice, or the system's language when there is none.
    void loadSavedLanguage();
    void setLanguage(const QString& displayName);
    void followSystemLanguage();

signals:
    void languageChanged();

private:
    LanguageManager();
    ~LanguageManager() override;

    LanguageInfo systemEntry() const;
    bool install(const LanguageInfo& language);
    void select(const LanguageInfo& language, bool followsSystem);

    LanguageInfo m_current;
    bool m_followsSystem = false;
    std::unique_ptr<QTranslator> m_ownTexts;
    std::unique_ptr<QTranslator> m_qtTexts;
};

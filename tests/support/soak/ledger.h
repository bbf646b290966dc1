#pragma once

#include <QMap>
#include <QVariant>

/// What the program has committed to, and what it must never write down.
class Ledger {
public:
    /// Also sends the sanitizer reports of programs that start from now on to a folder of the ledger's.
    Ledger();

    void expectFile(const QString& path, const QByteArray& content);
    /// For a replacement that was cut short: the file is either as it was, or whole and new.
    void allowFile(const QString& path, const QByteArray& content);
    /// For a file that is written over in place and may be anything now.
    void forgetFile(const QString& path) { m_files.remove(path); }
    void expectSetting(const QString& key, const QVariant& value) { m_settings[key] = value; }
    void expectRecording() { ++m_recordings; }
    /// A program that is killed cannot finish its recordings.
    void excuseRecordings() { m_recordings = 0; }
    /// Returns the secret.
    QString keepOutOfLogs(const QString& secret);

    /// Holds the disk against all of this, while the program is at rest. Each breach is reported once.
    QStringList audit();

private:
    QStringList auditFiles();
    QStringList auditSettings();
    QStringList auditRecordings();
    QStringList auditLogs();
    QStringList takeReports() const;

    const QString m_sanitizerFolder;
    QMap<QString, QByteArrayList> m_files; ///< The digests that each may have.
    QVariantMap m_settings;
    int m_recordings = 0; ///< Begun since the last audit.
    QStringList m_secrets;
};

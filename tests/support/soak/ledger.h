#pragma once

#include <QHash>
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
    void forgetFile(const QString& path);
    /// What was sent to `path` without being committed, such as the file of a transfer that failed, so that a
    /// damaged file that holds it can be told by it.
    void noteContent(const QString& path, const QString& what, const QByteArray& content);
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
    QString describeDamage(const QString& path, const QByteArray& found) const;
    QString identify(const QString& path, const QByteArray& found) const;
    void know(const QString& path, const QString& what, const QByteArray& content);
    QStringList auditSettings();
    QStringList auditRecordings();
    QStringList auditLogs();
    QStringList takeReports() const;

    const QString m_sanitizerFolder;
    struct Expected {
        QByteArrayList digests; ///< That it may have.
        int version = 0;        ///< How many contents it has been expected to have, one after another.
        int auditsPassed = 0;   ///< Since it was last expected.
    };
    /// A content that the ledger has been told of, for naming what a damaged file holds.
    struct Known {
        QString path;
        QString what;
        QByteArray content;
    };

    QMap<QString, Expected> m_files;
    QMultiHash<QByteArray, Known> m_known; ///< By digest: the same content may be at several places.
    QVariantMap m_settings;
    int m_recordings = 0; ///< Begun since the last audit.
    QStringList m_secrets;
};

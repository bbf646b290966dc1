#pragma once

#include "support/program/running_tarnix.h"
#include "support/stick/simulated_stick.h"

#include <QRandomGenerator>

#include <future>

class Ledger;

/// One simulated stick and what its owner does with it. Whatever the program commits goes into the ledger.
class StickUser {
public:
    /// Makes the stick, unplugged, and its settings. `name` has at most ten letters, as a card shows no more.
    StickUser(const QString& name, const QString& passwordType, const QString& password,
              const RunningTarnix& tarnix, Ledger& ledger, QRandomGenerator& random);

    QString name() const { return m_name; }
    /// Adds it with its product key, and leaves it at its unlock page.
    void bind();

    // The way to the picture, in this order

    void plug();
    void enter();
    void unlock();
    void watch();
    bool isWatching() const { return m_watching; }

    // In a running session

    void touch();
    void toggleSound();
    void copyAndPaste();
    void notify();
    void record();
    /// These go on in the background. A transfer waits for `chooseFolder`.
    void backUp();
    void readSharedFile();
    void transfer();
    void chooseFolder();

    // Endings

    void pull();
    void fallSilent();
    /// Waits for what went on in the background, and returns the errors that it ended with.
    QStringList finishJobs();

private:
    /// A command of the stick that moves one file.
    struct Job {
        std::future<QJsonObject> result;
        QString target;
        QByteArray content;
        bool isAtomic = false; ///< Whether the target may never be seen in part.
    };

    void findWindow();
    QString settingKey(const QString& key) const { return m_stick.serial() + '/' + key; }
    QByteArray writeSource(const QString& path);
    std::future<QJsonObject> begin(const QString& command, const QJsonObject& arguments) const;
    void switchWindowsUntil(const QString& what, const std::function<void()>& prepare,
                            const std::function<bool()>& condition) const;

    const QString m_name;
    const QString m_password;
    const RunningTarnix& m_tarnix;
    Ledger& m_ledger;
    QRandomGenerator& m_random;
    const QString m_sharedFolder;
    const QString m_transferFolder;
    const SimulatedStick m_stick;
    QString m_window; ///< The selector of its window.
    std::vector<Job> m_jobs;
    int m_filesMade = 0;
    bool m_watching = false;
};

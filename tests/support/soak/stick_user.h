#pragma once

#include "support/program/running_tarnix.h"
#include "support/stick/simulated_stick.h"

#include <QRandomGenerator>

#include <functional>
#include <future>

class Ledger;

/// One simulated stick and what its owner does with it. Whatever the program commits goes into the ledger.
class StickUser {
public:
    /// Makes the stick, unplugged, and its settings. `name` has at most ten letters, as a card shows no more.
    /// A stick with `hasAgent` offers the agent's chat.
    StickUser(const QString& name, const QString& passwordType, const QString& password, bool hasAgent,
              const RunningTarnix& tarnix, Ledger& ledger, QRandomGenerator& random);

    QString name() const { return m_name; }
    const SimulatedStick& stick() const { return *m_stick; }
    /// The folders that it lends the stick.
    QStringList lentFolders() const { return {m_sharedFolder, m_transferFolder}; }
    /// Adds it with its product key, and leaves it at its unlock page.
    void bind();

    // The way to the picture, in this order

    void plug();
    void enter();
    /// The same, where no other stick is plugged in.
    void enterAlone();
    void unlock();
    void watch();
    bool isWatching() const { return m_watching; }

    // In a running session

    void touch();
    void toggleSound();
    struct SettingChange {
        QString key;
        QVariant before;
        bool asked = false;
    };
    /// Clicks the sound button, and returns without waiting for the setting.
    SettingChange startTogglingSound();
    void copyAndPaste();
    void notify();
    void record();
    /// Waits for the host's microphone to reach the stick.
    void listen();
    void startCamera();
    void openChat();
    /// These go on in the background. A transfer waits for `chooseFolder`.
    void backUp();
    void readSharedFile();
    /// Writes over the file of the shared folder, which may be seen in part until it is reported written.
    void writeSharedFile();
    void transfer();
    void chooseFolder();
    /// Gives the stick a file of the transfer folder. It goes on in the background.
    void give();
    void chooseFile();
    /// Sends a file to a transfer folder that is full, and expects it refused with nothing left behind.
    void transferToFullDisk();

    // Endings

    void pull();
    void fallSilent();
    /// Ends the stick's process without warning, and starts it again from what it stored, unplugged.
    void killStick();
    /// Waits for what went on in the background, and returns the errors that it ended with.
    QStringList finishJobs();

private:
    /// A command of the stick that moves one file.
    struct Job {
        std::future<QJsonObject> result;
        QString target;
        QByteArray content;
        bool isAtomic = false;  ///< Whether the target may never be seen in part.
        bool isInPlace = false; ///< Whether the target may be anything until it is reported written.
        bool isTransfer = false;
        bool isOvertaken
            = false; ///< A later transfer of the same stick began while it may have been on its way.
    };

    QStringList finishJobsWhere(const std::function<bool(const Job&)>& isChosen);
    /// Starts a transfer, which ends any other of this stick that is still on its way.
    std::future<QJsonObject> beginTransfer(const QString& command, const QJsonObject& arguments);
    void findWindow();
    void drawPattern();
    QString settingKey(const QString& key) const { return m_stick->serial() + '/' + key; }
    QByteArray writeSource(const QString& path);
    std::future<QJsonObject> begin(const QString& command, const QJsonObject& arguments) const;
    void switchWindowsUntil(const QString& what, const std::function<void()>& prepare,
                            const std::function<bool()>& condition) const;

    const QString m_name;
    const QString m_password;
    const bool m_isPattern;
    const bool m_hasAgent;
    const RunningTarnix& m_tarnix;
    Ledger& m_ledger;
    QRandomGenerator& m_random;
    const QString m_sharedFolder;
    const QString m_transferFolder;
    const QJsonObject m_settings;
    std::unique_ptr<SimulatedStick> m_stick;
    QString m_window; ///< The selector of its window.
    std::vector<Job> m_jobs;
    int m_filesMade = 0;
    QString m_given; ///< The name of the file that `chooseFile` picks.
    bool m_watching = false;
};

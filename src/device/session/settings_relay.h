#pragma once

#include "core/config_manager.h"

#include <functional>

/// Carries what a session learns to the device's settings, on their thread, where the windows hear of
/// it. Never waits. Any thread; the settings outlive the session.
class SettingsRelay {
public:
    explicit SettingsRelay(ConfigManager* config)
        : m_config(config)
    {
    }

    /// Queues a call of one of the settings' operations.
    template <typename Operation, typename... Args>
    void post(Operation operation, Args... args) const
    {
        QMetaObject::invokeMethod(m_config, std::bind_front(operation, m_config, args...),
                                  Qt::QueuedConnection);
    }

    /// Makes each emission of a signal a queued call of one of the settings' operations.
    template <typename Sender, typename Signal, typename Operation>
    void forward(const Sender* sender, Signal signal, Operation operation) const
    {
        QObject::connect(sender, signal, m_config, operation, Qt::QueuedConnection);
    }

private:
    ConfigManager* m_config;
};

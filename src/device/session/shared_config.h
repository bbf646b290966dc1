#pragma once

#include "core/config_manager.h"

#include <QSharedPointer>

/// Creates a parentless window that holds on to the settings it shows. Windows are deleted by the
/// event loop, which may be after their device has gone.
template <typename Window>
Window* createWithConfig(const QSharedPointer<ConfigManager>& config)
{
    auto* window = new Window(config.data());
    QObject::connect(window, &QObject::destroyed, window, [config] {});
    return window;
}

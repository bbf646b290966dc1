#pragma once

#include "ui/common/window_cutout.h"

#include <QWidget>

/// Makes `overlay` a translucent window above its parent, which leaves the keyboard to the device.
inline void makeOverlayWindow(QWidget* overlay, const QString& objectName)
{
    overlay->setObjectName(objectName);
    overlay->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint
                            | Qt::WindowDoesNotAcceptFocus);
    overlay->setAttribute(Qt::WA_ShowWithoutActivating);
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    overlay->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new WindowCutout(overlay);
}

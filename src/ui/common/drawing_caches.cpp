#include "ui/common/drawing_caches.h"

#include "platform/memory.h"

#include <QApplication>
#include <QFont>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>

namespace {

/// The tray's icon, where the tray embeds one, is a window of its own, but it is only a picture.
bool isShownWindow(const QWidget* window)
{
    return window->isVisible() && !window->inherits("QSystemTrayIconSys");
}

} // namespace

bool releaseDrawingCaches()
{
    if (std::ranges::any_of(QApplication::topLevelWidgets(), isShownWindow))
        return false;
    // The fonts' cache of this thread, with the faces that only it still holds (a few MiB for the Chinese
    // fonts); fonts in use keep theirs, and the next text to be laid out loads what it needs.
    QFont::cleanup();
    QPixmapCache::clear();
    platform::returnFreeHeap();
    return true;
}

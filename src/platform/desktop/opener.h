#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace platform {

/// Hands a web address or a local folder to the desktop's opener, which starts the user's browser or file
/// manager. `failed` runs later on the calling thread, while `context` lives, when that does not happen:
/// there is no opener, or it reports that it found no program. An opener still at work after a few seconds
/// has started one, which it waits for.
void openExternally(const QUrl& address, QObject* context, std::function<void()> failed);

} // namespace platform

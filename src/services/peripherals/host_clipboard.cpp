#include "services/peripherals/host_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

void onGuiThread(auto work)
{
    QMetaObject::invokeMethod(qGuiApp, std::move(work), Qt::QueuedConnection);
}

/// Counts from the first call on. GUI thread.
quint64 changeCount()
{
    static quint64 count = 0;
    [[maybe_unused]] static const bool counting
        = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qGuiApp, [] { ++count; });
    return count;
}

} // namespace

std::shared_ptr<HostClipboard> HostClipboard::create()
{
    std::shared_ptr<HostClipboard> clipboard(new HostClipboard);
    clipboard->moveToThread(nullptr);
    return clipboard;
}

void HostClipboard::read()
{
    onGuiThread([self = shared_from_this()] {
        emit self->contentRead({QGuiApplication::clipboard()->text(), changeCount()});
    });
}

void HostClipboard::catchUp()
{
    onGuiThread([self = shared_from_this()] { emit self->caughtUp(); });
}

void HostClipboard::write(const QString& text)
{
    onGuiThread([text] { QGuiApplication::clipboard()->setText(text); });
}

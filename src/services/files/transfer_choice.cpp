#include "services/files/transfer_choice.h"

#include <QCoreApplication>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr auto kMediaFilter
    = "All(*.png *.jpg *.jpeg *.svg *.webp *.tif *tiff *.mp4 *.avi *.mov *.mkv *.wmv);;"
      "Image(*.png *.jpg *.jpeg *.svg *.webp *.tif *tiff);;"
      "Video(*.mp4 *.avi *.mov *.mkv *.wmv)";

/// Shared, because the dialog can stay open after the wait for it has ended.
struct Answer {
    std::mutex mutex;
    std::condition_variable_any given;
    std::optional<QStringList> paths;
};

QString filterFor(FlashTransferFileChooserType::Value type)
{
    switch (type) {
    case FlashTransferFileChooserType::File:
        return QStringLiteral("File(*)");
    case FlashTransferFileChooserType::Video:
    case FlashTransferFileChooserType::Image:
        return kMediaFilter;
    default:
        return {};
    }
}

} // namespace

TransferChoice TransferChoice::forType(const FlashTransferFileChooserType& type, bool isExport)
{
    return {type.value() == FlashTransferFileChooserType::Folder, filterFor(type.value()), isExport};
}

QStringList askOnGuiThread(const TransferChooser& chooser, const TransferChoice& choice,
                           const std::stop_token& stop)
{
    if (!chooser)
        return {};

    const auto answer = std::make_shared<Answer>();
    const auto ask = [=] {
        const QStringList paths = stop.stop_requested() ? QStringList() : chooser(choice);
        const std::lock_guard lock(answer->mutex);
        answer->paths = paths;
        answer->given.notify_all();
    };
    if (!QMetaObject::invokeMethod(QCoreApplication::instance(), ask, Qt::QueuedConnection))
        return {};

    std::unique_lock lock(answer->mutex);
    answer->given.wait(lock, stop, [&] { return answer->paths.has_value(); });
    return answer->paths.value_or(QStringList());
}

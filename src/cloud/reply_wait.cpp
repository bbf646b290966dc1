#include "cloud/reply_wait.h"

#include "core/app_signals.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace {

// A request for interruption has no signal.
constexpr std::chrono::milliseconds kInterruptionPollInterval{50};

} // namespace

bool waitForReply(QNetworkReply& reply, std::optional<std::chrono::milliseconds> limit)
{
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&AppSignals::instance(), &AppSignals::noticeHide, &loop, &QEventLoop::quit);
    if (limit)
        QTimer::singleShot(*limit, &loop, &QEventLoop::quit);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (QThread::currentThread()->isInterruptionRequested())
            loop.quit();
    });
    poll.start(kInterruptionPollInterval);

    if (!reply.isFinished())
        loop.exec();
    if (reply.isFinished())
        return true;
    reply.abort();
    return false;
}

int httpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

/*
 * Waits for a network reply in a nested event loop of the calling thread, while reading its body
 * under a size bound. readReply() connects its handlers before waitForReply() starts the loop;
 * they gather the bytes and abort an oversized reply, which finishes it and so ends the wait.
 * Reading one byte past the bound is what tells a body that just fits from one too long.
 */
#include "cloud/reply_wait.h"

#include "core/app_signals.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace {

// A request for interruption has no signal.
constexpr std::chrono::milliseconds kInterruptionPollInterval{50};

/// False when the wait ended before the reply.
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

    // finished() may have been emitted before the connection was made; the loop would then wait
    // for it in vain.
    if (!reply.isFinished())
        loop.exec();
    if (reply.isFinished())
        return true;
    reply.abort();
    return false;
}

} // namespace

ReplyBody readReply(QNetworkReply& reply, qsizetype maxBytes, std::optional<std::chrono::milliseconds> limit)
{
    ReplyBody body;
    // Qt would otherwise hold whatever the server sends until it is read.
    reply.setReadBufferSize(maxBytes + 1);
    const auto take = [&] {
        if (body.end == ReplyBody::TooLarge)
            return;
        body.bytes += reply.read(maxBytes + 1 - body.bytes.size());
        if (body.bytes.size() > maxBytes) {
            body.end = ReplyBody::TooLarge;
            reply.abort();
        }
    };
    QObject reading;
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reading, [&] {
        // A missing length reads as 0 and passes; take() still counts what really comes.
        if (reply.header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes) {
            body.end = ReplyBody::TooLarge;
            reply.abort();
        }
    });
    QObject::connect(&reply, &QNetworkReply::readyRead, &reading, take);

    if (!waitForReply(reply, limit) && body.end != ReplyBody::TooLarge)
        return {};
    // Collects what is left in the buffer once the reply has finished.
    take();
    if (body.end == ReplyBody::TooLarge)
        return {.end = ReplyBody::TooLarge};
    // The reply finished within the bound; whether it succeeded has to be asked of the reply
    // itself.
    body.end = ReplyBody::Whole;
    return body;
}

int httpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

class QNetworkReply;

/// How long a download or upload may stand still.
inline constexpr std::chrono::milliseconds kTransferIdleTimeout = std::chrono::seconds(30);

/// Runs the calling thread's events until the reply has finished. False when the wait ended first, because
/// the limit passed, the application is exiting or the thread was asked to stop; the reply is aborted then.
[[nodiscard]] bool waitForReply(QNetworkReply& reply, std::optional<std::chrono::milliseconds> limit = {});

/// The body of a reply, read as it comes.
struct ReplyBody {
    enum End { Whole, TooLarge, Abandoned };

    End end = Abandoned;
    QByteArray bytes; ///< What came, up to the bound; empty unless `Whole`
};

/// Waits as `waitForReply` does, and aborts a reply that says or proves itself longer than `maxBytes`.
/// Call it before the thread has run its events since the request was sent.
ReplyBody readReply(QNetworkReply& reply, qsizetype maxBytes,
                    std::optional<std::chrono::milliseconds> limit = {});

/// 0 when the server has sent none.
int httpStatus(const QNetworkReply& reply);

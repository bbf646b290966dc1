#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

class QNetworkReply;

/// How long a download or upload may stand still.
inline constexpr std::chrono::milliseconds kTransferIdleTimeout = std::chrono::seconds(30);

/// The body of a reply, read as it comes.
struct ReplyBody {
    enum End { Whole, TooLarge, Abandoned };

    End end = Abandoned;
    QByteArray bytes; ///< What came, up to the bound; empty unless `Whole`
};

/// Runs the calling thread's events until the reply has finished, and reads it as it comes. The wait ends
/// first, and the reply is aborted, when the limit passes, the application is exiting or the thread was asked
/// to stop (`Abandoned`), or when the reply says or proves itself longer than `maxBytes` (`TooLarge`). Call
/// it before the thread has run its events since the request was sent.
ReplyBody readReply(QNetworkReply& reply, qsizetype maxBytes,
                    std::optional<std::chrono::milliseconds> limit = {});

/// 0 when the server has sent none.
int httpStatus(const QNetworkReply& reply);

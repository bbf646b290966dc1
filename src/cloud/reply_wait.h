#pragma once

#include <chrono>
#include <optional>

class QNetworkReply;

/// How long a download or upload may stand still.
inline constexpr std::chrono::milliseconds kTransferIdleTimeout = std::chrono::seconds(30);

/// Runs the calling thread's events until the reply has finished. False when the wait ended first, because
/// the limit passed, the application is exiting or the thread was asked to stop; the reply is aborted then.
[[nodiscard]] bool waitForReply(QNetworkReply& reply, std::optional<std::chrono::milliseconds> limit = {});

/// 0 when the server has sent none.
int httpStatus(const QNetworkReply& reply);

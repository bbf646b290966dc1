#pragma once

#include <functional>

class QObject;

namespace platform {

/// Calls the handler, from the context's event loop, whenever the system or a terminal asks the process
/// to end. Once for each process.
void onTerminationRequest(QObject* context, std::function<void()> handler);

} // namespace platform

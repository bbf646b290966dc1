#pragma once

/// The sandbox's sound server.
namespace SoundServer {

/// Ends it, as an update of the server does, and starts it again with the command that the sandbox gave it.
/// Returns once it answers with the sandbox's defaults.
void restart();

} // namespace SoundServer

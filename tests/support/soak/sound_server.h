#pragma once

/// Ends the sandbox's sound server, as an update of the server does, and starts it again with the command
/// that the sandbox gave it. Returns once it answers with the sandbox's defaults.
void restartSandboxSoundServer();

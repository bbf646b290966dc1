#pragma once

#include <QAudioDevice>

namespace platform {

/// The devices that the user has chosen for sound, as of now; null where there is none.
/// `QMediaDevices` keeps answering with those of the program's start. These calls block: keep them off
/// the GUI thread.
QAudioDevice defaultAudioOutput();
QAudioDevice defaultAudioInput();

} // namespace platform

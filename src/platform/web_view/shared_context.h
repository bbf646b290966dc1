#pragma once

namespace platform {

/// Sets `Qt::AA_ShareOpenGLContexts`, which the browser engine needs, and leaves the making of the shared
/// context to `openSharedOpenGlContext`. Call before the application object, which would otherwise make
/// that context itself: with a software driver that costs a tenth of a second and some 50 MiB at every
/// start, for a page that most sessions never show.
void shareOpenGlContextsFromFirstUse();

/// Makes the shared context if that is still to be done, and says whether the window system offers
/// OpenGL. Call on the GUI thread before anything draws with OpenGL. Without the attribute, asks a context
/// of its own.
bool openSharedOpenGlContext();

} // namespace platform

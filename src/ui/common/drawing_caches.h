#pragma once

/// While none of the program's windows but the tray's icon is on the screen, drops what Qt keeps for drawing
/// them again, the fonts it has opened and the pictures it has scaled, and gives the heap's free pages back
/// to the system. What is drawn next opens and scales anew. False, and nothing dropped, while a window is
/// shown. GUI thread.
bool releaseDrawingCaches();

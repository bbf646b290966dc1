#pragma once

/// The state byte that a stick reports, as far as the host acts on it.
enum StickState : int {
    StickStateUnknown = 0,
    StickStateNew = 2,          ///< no owner yet; boots without a password
    StickStateOwned = 3,        ///< a further host needs the product key
    StickStateAddKeyIssued = 4, ///< a further host needs the 6-digit add key
    StickStateUnreachable = 5,  ///< set by the host itself when no channel can be opened
    StickStateResetPending = 7, ///< erases itself at its next start
};

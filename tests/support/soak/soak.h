#pragma once

#include <QStringList>

struct SoakResult {
    int rounds = 0;
    /// Crashes, hangs, sanitizer reports, secrets in a log, and whatever was committed and then lost.
    QStringList failures;
    /// The most threads and descriptors that the program held at rest, over those after the first round.
    int leaked = 0;
    /// Of those, at the worst moment.
    int leakedThreads = 0;
    int leakedDescriptors = 0;
};

/// Binds two sticks to the real `Tarnix` and uses them for a number of rounds, each of which ends in a fault
/// at a random moment. The seed and the round's number decide what a round does; the first that it plays,
/// from `firstRound` on, does all it can and then sets the census. Each round reports to standard error.
SoakResult runSoak(quint32 seed, int rounds, int firstRound = 1);

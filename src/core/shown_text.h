#pragma once

#include <QString>

/// How much of one outside text a one-line label holds; far more than any of them can show.
inline constexpr qsizetype kMaxShownLineLength = 1000;

/// Text that came from outside the program (a stick, a server), made fit for one line of a label or a title:
/// line breaks and tabs become spaces, runs of spaces one, and control and format characters (such as those
/// that turn the direction of what follows) go. Cut to `maxLength` characters, with "…" to say so.
QString shownLine(QStringView text, qsizetype maxLength = kMaxShownLineLength);

#pragma once

#include <QString>

/// How much of one outside text a one-line label holds; far more than any of them can show.
inline constexpr qsizetype kMaxShownLineLength = 1000;

/// Text that came from outside the program (a stick, a server), made fit for one line of a label or a title:
/// line breaks and tabs become spaces, runs of spaces one, and control characters and those that turn the
/// direction of what follows go. Cut to `maxLength` characters, with "…" to say so.
QString shownLine(QStringView text, qsizetype maxLength = kMaxShownLineLength);

/// The embeddings, overrides and isolates, which would make a text read otherwise than it is written.
constexpr bool isDirectionControl(char32_t character)
{
    return (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

#include "core/shown_text.h"

namespace {

/// Other format characters stay, as the joiners that make one picture of several emoji.
bool isHidden(char32_t character)
{
    const QChar::Category category = QChar::category(character);
    return category == QChar::Other_Control
           || category == QChar::Other_Surrogate // a half without its other half
           || isDirectionControl(character);
}

} // namespace

QString shownLine(QStringView text, qsizetype maxLength)
{
    QString line;
    line.reserve(std::min(text.size(), maxLength + 1));
    for (qsizetype at = 0; at < text.size();) {
        const bool paired
            = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t character
            = paired ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        const qsizetype size = paired ? 2 : 1;
        at += size;
        if (QChar::isSpace(character) || character == u'\t') {
            if (!line.isEmpty() && !line.endsWith(u' '))
                line += u' ';
            continue;
        }
        if (isHidden(character))
            continue;
        if (line.size() + size > maxLength) {
            line.chop(line.endsWith(u' ') ? 1 : 0);
            return line + u'…';
        }
        line += QString::fromUcs4(&character, 1);
    }
    if (line.endsWith(u' '))
        line.chop(1);
    return line;
}

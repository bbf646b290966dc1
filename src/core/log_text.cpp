#include "core/log_text.h"

using namespace Qt::StringLiterals;

namespace {

// The longest that one character becomes, as "\uD800".
constexpr qsizetype kLongestEscape = 6;

bool isHidden(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // such as the marks that turn the direction of what follows
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

void appendEscaped(QString& line, char32_t character)
{
    switch (character) {
    case '\n':
        line += u"\\n";
        return;
    case '\r':
        line += u"\\r";
        return;
    case '\t':
        line += u"\\t";
        return;
    case '\\':
        line += u"\\\\";
        return;
    }
    if (!isHidden(character)) {
        line += QString::fromUcs4(&character, 1);
        return;
    }
    const int digits = character <= 0xFF ? 2 : 4;
    line += (digits == 2 ? u"\\x"_s : u"\\u"_s) + QString::number(character, 16).rightJustified(digits, u'0');
}

/// `whole` describes what was cut, should the text not fit.
QString escaped(QStringView text, qsizetype maxLength, const QString& whole)
{
    QString line;
    line.reserve(std::min(text.size(), maxLength) + kLongestEscape);
    for (qsizetype at = 0; at < text.size();) {
        if (line.size() >= maxLength)
            return line + u"… ["_s + whole + u']';
        char32_t character = text[at].unicode();
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        }
        ++at;
        appendEscaped(line, character);
    }
    return line;
}

} // namespace

LogText logText(QStringView text, qsizetype maxLength)
{
    return LogText(escaped(text, maxLength, QString::number(text.size()) + u" characters in all"_s));
}

LogText logText(QByteArrayView utf8, qsizetype maxLength)
{
    // No character takes more than four bytes, so what lies beyond these would not be shown anyway.
    const qsizetype decoded = std::min(utf8.size(), (maxLength + 1) * 4);
    return LogText(escaped(QString::fromUtf8(utf8.first(decoded)), maxLength,
                           QString::number(utf8.size()) + u" bytes in all"_s));
}

QDebug operator<<(QDebug debug, const LogText& text)
{
    const QDebugStateSaver restore(debug);
    debug.noquote() << text.toString();
    return debug;
}

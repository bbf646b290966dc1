#include "core/version.h"

std::optional<Version> Version::parse(QStringView text)
{
    Version version;
    int part = 0;
    for (const QStringView number : text.tokenize(u'.')) {
        if (part == kMaxParts || number.isEmpty() || number.size() > kMaxDigits)
            return std::nullopt;
        quint32 value = 0;
        for (const QChar digit : number) {
            if (digit < u'0' || digit > u'9')
                return std::nullopt;
            value = value * 10 + (digit.unicode() - u'0');
        }
        version.m_parts[part++] = value;
    }
    if (part == 0)
        return std::nullopt;
    return version;
}

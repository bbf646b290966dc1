#pragma once

#include <QByteArrayView>
#include <QDebug>
#include <QString>

/// How much of one outside text a log line holds, in characters after escaping.
inline constexpr qsizetype kMaxLoggedTextLength = 500;

/// Text that came from outside the program (a server, a stick, a file), made fit for a log: every control
/// or format character escaped, so that it stays on its line and looks like nothing else, and cut to a
/// bound. It streams without quotes; `toString` serves `arg` and `%s`.
class LogText {
public:
    QString toString() const { return m_text; }

private:
    friend LogText logText(QStringView text, qsizetype maxLength);
    friend LogText logText(QByteArrayView utf8, qsizetype maxLength);
    explicit LogText(QString text)
        : m_text(std::move(text))
    {
    }

    QString m_text;
};

LogText logText(QStringView text, qsizetype maxLength = kMaxLoggedTextLength);
/// Bytes that ought to be UTF-8; what is not shows as replacement characters.
LogText logText(QByteArrayView utf8, qsizetype maxLength = kMaxLoggedTextLength);

inline LogText logText(const QString& text, qsizetype maxLength = kMaxLoggedTextLength)
{
    return logText(QStringView(text), maxLength);
}
inline LogText logText(const QByteArray& utf8, qsizetype maxLength = kMaxLoggedTextLength)
{
    return logText(QByteArrayView(utf8), maxLength);
}
inline LogText logText(const char* utf8, qsizetype maxLength = kMaxLoggedTextLength)
{
    return logText(QByteArrayView(utf8), maxLength);
}

QDebug operator<<(QDebug debug, const LogText& text);

/*
 * Prints Qt values readably in test messages. The functions are global because Qt's types are, and
 * argument-dependent lookup searches there.
 */
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <ostream>

// GoogleTest finds these when it prints the values of a failed comparison.

inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

// Gives the full size but at most 200 bytes, percent-encoded to keep binary data printable.
inline void PrintTo(const QByteArray& data, std::ostream* stream)
{
    *stream << data.size() << " bytes: " << data.left(200).toPercentEncoding(" /:,=").toStdString();
}

inline void PrintTo(QPoint point, std::ostream* stream)
{
    *stream << point.x() << "," << point.y();
}

inline void PrintTo(QSize size, std::ostream* stream)
{
    *stream << size.width() << "x" << size.height();
}

inline void PrintTo(const QRect& area, std::ostream* stream)
{
    *stream << area.width() << "x" << area.height() << "+" << area.x() << "+" << area.y();
}

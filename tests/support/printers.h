#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// GoogleTest finds these when it prints the values of a failed comparison.

inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& data, std::ostream* stream)
{
    *stream << data.size() << " bytes: " << data.left(200).toPercentEncoding(" /:,=").toStdString();
}

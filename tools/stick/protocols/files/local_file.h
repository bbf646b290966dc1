#pragma once

#include <QFile>

#include <stdexcept>

namespace files {

/// Opens a file of the machine that the simulated stick runs on, or throws.
inline void openLocal(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    file.close();
    file.setFileName(path);
    if (!file.open(mode | QIODevice::Unbuffered))
        throw std::runtime_error((path + ": " + file.errorString()).toStdString());
}

} // namespace files

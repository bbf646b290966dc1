#include "support/files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <stdexcept>

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString makeTempFolder()
{
    QTemporaryDir folder;
    folder.setAutoRemove(false);
    return folder.path();
}

QByteArray noise(qsizetype size, quint32 seed)
{
    std::vector<quint32> words(size / sizeof(quint32) + 1);
    QRandomGenerator(seed).fillRange(words.data(), qsizetype(words.size()));
    return {reinterpret_cast<const char*>(words.data()), size};
}

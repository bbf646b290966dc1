/*
 * File helpers for tests, and a class that starves the process of descriptors. The starvation
 * lowers the limit, opens /dev/null until that fails, and gives back as many descriptors as the
 * test wants spare.
 */
#include "support/files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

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
    // write() may only fill a buffer, so flush() is needed for a failure such as a full disk to
    // show here.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString makeTempFolder()
{
    QTemporaryDir folder;
    // The folder has to outlast this object, which would otherwise delete it on return.
    folder.setAutoRemove(false);
    return folder.path();
}

QByteArray noise(qsizetype size, quint32 seed)
{
    // One word more than the division gives covers any remainder: 5 bytes take 5 / 4 + 1 = 2
    // words, of which the first 5 bytes are returned.
    std::vector<quint32> words(size / sizeof(quint32) + 1);
    QRandomGenerator(seed).fillRange(words.data(), qsizetype(words.size()));
    return {reinterpret_cast<const char*>(words.data()), size};
}

DescriptorsRunOut::DescriptorsRunOut(size_t spare)
{
    // Low, but above those the process has open: poll refuses to watch more than the limit.
    constexpr rlim_t kLowLimit = 256;
    ::getrlimit(RLIMIT_NOFILE, &m_before);
    // Only the soft limit is lowered. With the hard limit unchanged, the destructor may raise it
    // again without privileges.
    const rlimit low{kLowLimit, m_before.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        m_taken.push_back(descriptor);
    for (; spare > 0 && !m_taken.empty(); --spare) {
        ::close(m_taken.back());
        m_taken.pop_back();
    }
}

DescriptorsRunOut::~DescriptorsRunOut()
{
    for (const int descriptor : m_taken)
        ::close(descriptor);
    ::setrlimit(RLIMIT_NOFILE, &m_before);
}

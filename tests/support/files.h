#pragma once

#include <QString>

#include <sys/resource.h>

#include <vector>

/// Empty when the file cannot be read.
QByteArray readFile(const QString& path);

/// Creates the folders on the way. Throws std::runtime_error on failure.
void writeFile(const QString& path, const QByteArray& content);

/// A new empty folder, which goes with the sandbox.
QString makeTempFolder();

/// Bytes that neither repeat nor compress, and are the same for the same seed.
QByteArray noise(qsizetype size, quint32 seed = 1);

/// Has the process use up the descriptors that it may open, but `spare`, under a low limit, while it lives.
class DescriptorsRunOut {
public:
    explicit DescriptorsRunOut(size_t spare = 0);
    ~DescriptorsRunOut();
    Q_DISABLE_COPY_MOVE(DescriptorsRunOut)

private:
    rlimit m_before{};
    std::vector<int> m_taken;
};

#include "platform/program_module.h"

#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>
#include <set>

namespace platform {

namespace {

/// Says why a module cannot be used, once for each module and function.
void reportMissing(const QString& what, const QString& reason)
{
    static std::mutex mutex;
    static std::set<QString> reported; // guarded by mutex
    const std::lock_guard lock(mutex);
    if (reported.insert(what).second)
        qWarning().noquote() << "Cannot use" << what << "-" << reason;
}

} // namespace

QFunctionPointer ProgramModule::resolve(const char* symbol) const
{
    // The folder of the executable, not the working folder or the library path: only our own file will do.
    const QString folder = QFileInfo(executablePath()).absolutePath();
    QLibrary library(QDir(folder).filePath(m_name));
    if (!library.load()) {
        reportMissing(m_name, library.errorString());
        return nullptr;
    }
    const QFunctionPointer function = library.resolve(symbol);
    if (!function)
        reportMissing(m_name + "::" + QString::fromLatin1(symbol), library.errorString());
    return function;
}

} // namespace platform

#include "platform/program_module.h"

#include "platform/build_identity.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstring>
#include <set>

namespace platform {

namespace {

/// Says why a module cannot be used, once for each module and function.
void reportUnusable(const QString& what, const QString& reason)
{
    static std::mutex mutex;
    static std::set<QString> reported; // guarded by mutex
    const std::lock_guard lock(mutex);
    if (reported.insert(what).second)
        qWarning().noquote() << "Cannot use" << what << "-" << reason;
}

/// Read before anything else of the module is used: a module of another build may pass other classes
/// across the same names, and only crash much later.
bool isOfThisBuild(QLibrary& library)
{
    const auto* identity = reinterpret_cast<const char*>(library.resolve(kBuildIdentitySymbol));
    return identity && std::strncmp(identity, kBuildIdentity, std::strlen(kBuildIdentity) + 1) == 0;
}

} // namespace

ProgramModule::ProgramModule(QString name)
    : m_name(std::move(name))
{
}

ProgramModule::~ProgramModule() = default;

ModuleState ProgramModule::state() const
{
    std::call_once(m_loaded, [this] { load(); });
    return m_state;
}

void ProgramModule::load() const
{
    // The folder of the executable, not the working folder or the library path: only our own file will do.
    const QString folder = QFileInfo(executablePath()).absolutePath();
    auto library = std::make_unique<QLibrary>(QDir(folder).filePath(m_name));
    if (!library->load()) {
        reportUnusable(m_name, library->errorString());
        m_state = ModuleState::Missing;
    } else if (!isOfThisBuild(*library)) {
        reportUnusable(m_name, "it is of another build of Tarnix, installed since this one started, which "
                               "must be started again to use it");
        library->unload();
        m_state = ModuleState::OfAnotherBuild;
    } else {
        m_library = std::move(library);
        m_state = ModuleState::Usable;
    }
}

QFunctionPointer ProgramModule::resolve(const char* symbol) const
{
    if (state() != ModuleState::Usable)
        return nullptr;
    const QFunctionPointer function = m_library->resolve(symbol);
    if (!function)
        reportUnusable(m_name + "::" + QString::fromLatin1(symbol), m_library->errorString());
    return function;
}

} // namespace platform

#include "platform/program_module.h"

#include "platform/build_identity.h"
#include "platform/posix/file_descriptor.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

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

bool readExactly(int descriptor, void* data, size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t count = ::pread(descriptor, bytes, size, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        size -= static_cast<size_t>(count);
        offset += count;
    }
    return true;
}

/// Whether the open file is a module of this build, by the identity in its section, read from the file
/// alone: nothing of the module runs before it is known to be ours. Whatever the file says of its sections
/// is held to bounds, as a file that an upgrade is still writing may say anything.
bool isOfThisBuild(int descriptor)
{
    constexpr Elf64_Half kMostSections = 4096;
    constexpr Elf64_Xword kLongestNames = 1 << 20;

    Elf64_Ehdr header{};
    if (!readExactly(descriptor, &header, sizeof header, 0)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shnum > kMostSections
        || header.e_shstrndx >= header.e_shnum)
        return false;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readExactly(descriptor, sections.data(), sections.size() * sizeof(Elf64_Shdr),
                     static_cast<off_t>(header.e_shoff)))
        return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_type != SHT_STRTAB || names.sh_size == 0 || names.sh_size > kLongestNames)
        return false;
    std::vector<char> nameText(names.sh_size + 1, '\0'); // ends in a zero whatever the file holds
    if (!readExactly(descriptor, nameText.data(), names.sh_size, static_cast<off_t>(names.sh_offset)))
        return false;

    const size_t identitySize = std::strlen(kBuildIdentity) + 1;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= names.sh_size
            || std::strcmp(nameText.data() + section.sh_name, TARNIX_BUILD_IDENTITY_SECTION) != 0)
            continue;
        if (section.sh_type != SHT_PROGBITS || section.sh_size != identitySize)
            return false;
        std::vector<char> identity(identitySize);
        return readExactly(descriptor, identity.data(), identitySize, static_cast<off_t>(section.sh_offset))
               && std::memcmp(identity.data(), kBuildIdentity, identitySize) == 0;
    }
    return false;
}

QString lastLoadError()
{
    const char* error = ::dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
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
    const QString path = QDir(QFileInfo(executablePath()).absolutePath()).filePath("lib" + m_name + ".so");
    const QByteArray encodedPath = QFile::encodeName(path);
    const FileDescriptor file(::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        reportUnusable(m_name, QString::fromLocal8Bit(std::strerror(errno)));
        m_state = ModuleState::Missing;
        return;
    }
    if (!isOfThisBuild(file.get())) {
        reportUnusable(m_name, "it is of another build of Tarnix, installed since this one started, which "
                               "must be started again to use it");
        m_state = ModuleState::OfAnotherBuild;
        return;
    }
    // Loaded by its name, which backtraces and debuggers then show. An upgrade that puts another file in
    // its place at this moment is seen by the name's file no longer being the one that was read.
    struct stat checked {};
    if (::fstat(file.get(), &checked) != 0) {
        reportUnusable(m_name, QString::fromLocal8Bit(std::strerror(errno)));
        m_state = ModuleState::Missing;
        return;
    }
    // Its functions are bound at their first call, as the browser engine's libraries are large.
    void* const handle = ::dlopen(encodedPath.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        reportUnusable(m_name, lastLoadError());
        m_state = ModuleState::Missing;
        return;
    }
    struct stat loaded {};
    if (::stat(encodedPath.constData(), &loaded) != 0 || loaded.st_dev != checked.st_dev
        || loaded.st_ino != checked.st_ino) {
        reportUnusable(m_name, "it was replaced while it was loaded, by another build of Tarnix, which "
                               "must be started again to use it");
        m_state
            = ModuleState::OfAnotherBuild; // not unloaded: its initialisers may have left what refers to it
        return;
    }
    m_handle = handle;
    m_state = ModuleState::Usable;
}

QFunctionPointer ProgramModule::resolve(const char* symbol) const
{
    if (state() != ModuleState::Usable)
        return nullptr;
    ::dlerror();
    const auto function = reinterpret_cast<QFunctionPointer>(::dlsym(m_handle, symbol));
    if (!function)
        reportUnusable(m_name + "::" + QString::fromLatin1(symbol), lastLoadError());
    return function;
}

} // namespace platform

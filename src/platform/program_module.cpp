#include "platform/program_module.h"

#include "platform/build_identity.h"
#include "platform/posix/file_descriptor.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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

/// Whether the file is a module of this build, by the identity in its section. Whatever the file says of
/// its sections is held to bounds, as a file that an upgrade was still writing may say anything.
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

/// Whether every part that the loader maps lies within the file, which a file cut short fails.
bool segmentsLieWithin(int descriptor, off_t fileSize)
{
    constexpr Elf64_Half kMostSegments = 1024;

    Elf64_Ehdr header{};
    if (!readExactly(descriptor, &header, sizeof header, 0) || header.e_phentsize != sizeof(Elf64_Phdr)
        || header.e_phnum == 0 || header.e_phnum > kMostSegments)
        return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readExactly(descriptor, segments.data(), segments.size() * sizeof(Elf64_Phdr),
                     static_cast<off_t>(header.e_phoff)))
        return false;
    const auto size = static_cast<Elf64_Off>(fileSize);
    return std::ranges::all_of(segments, [size](const Elf64_Phdr& segment) {
        return segment.p_type != PT_LOAD
               || (segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset);
    });
}

/// A sealed copy of the file in memory, which neither this program nor anybody else can change any more.
/// Invalid, with the reason in errno, where it cannot be made.
FileDescriptor sealedCopy(int file, off_t size, const QString& name)
{
    constexpr off_t kLargestModule = off_t(1) << 30;
    if (size > kLargestModule) {
        errno = EFBIG;
        return {};
    }
    FileDescriptor copy(::memfd_create(QFile::encodeName(name).constData(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!copy)
        return {};
    off_t offset = 0;
    while (offset < size) {
        const ssize_t sent = ::sendfile(copy.get(), file, &offset, size_t(size - offset));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            return {};
        if (sent == 0)
            break; // cut short while it was read: the check below finds what is missing
    }
    if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return {};
    return copy;
}

bool isSameFile(const struct stat& before, const struct stat& after)
{
    const auto same = [](const timespec& one, const timespec& other) {
        return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
    };
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino && before.st_size == after.st_size
           && same(before.st_mtim, after.st_mtim) && same(before.st_ctim, after.st_ctim);
}

/// Whether the file was written, or put in its place, after this program started: an installation of
/// another build, rather than damage that was there from the start.
bool changedSinceStart(const struct stat& file)
{
    static const std::optional<ProcessInfo> self = processInfo(::getpid());
    const qint64 changedMs = qint64(file.st_ctim.tv_sec) * 1000 + file.st_ctim.tv_nsec / 1000000;
    return self && changedMs >= self->startMs;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString lastLoadError()
{
    const char* error = ::dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
}

} // namespace

ProgramModule::ProgramModule(QString name)
    : ProgramModule(std::move(name), QFileInfo(executablePath()).absolutePath())
{
}

ProgramModule::ProgramModule(QString name, QString folder)
    : m_name(std::move(name))
    , m_folder(std::move(folder))
{
}

ProgramModule::~ProgramModule() = default;

QString ProgramModule::fileName(const QString& name)
{
    return "lib" + name + ".so";
}

ModuleState ProgramModule::state() const
{
    std::call_once(m_loaded, [this] { load(); });
    return m_state;
}

void ProgramModule::load() const
{
    // The folder of the executable, not the working folder or the library path: only our own file will do.
    const QString path = QDir(m_folder).filePath(fileName(m_name));
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        reportUnusable(m_name, systemError());
        m_state = ModuleState::Missing;
        return;
    }
    m_state = loadCopy(file.get(), path);
}

ModuleState ProgramModule::loadCopy(int file, const QString& path) const
{
    struct stat before {};
    if (::fstat(file, &before) != 0) {
        reportUnusable(m_name, systemError());
        return ModuleState::Missing;
    }
    FileDescriptor copy = sealedCopy(file, before.st_size, fileName(m_name));
    struct stat after {};
    if (!copy || ::fstat(file, &after) != 0) {
        reportUnusable(m_name, systemError());
        return ModuleState::Missing;
    }

    // Nothing of the module runs before its bytes are known to be ours: its initialisers run at load.
    struct stat copied {};
    if (::fstat(copy.get(), &copied) != 0 || !segmentsLieWithin(copy.get(), copied.st_size)
        || !isOfThisBuild(copy.get())) {
        if (!isSameFile(before, after) || changedSinceStart(after)) {
            reportUnusable(m_name,
                           "it is of another build of Tarnix, installed since this one started, which "
                           "must be started again to use it");
            return ModuleState::OfAnotherBuild;
        }
        reportUnusable(m_name, path
                                   + " is damaged or of another build of Tarnix, and was so before this one "
                                     "started: Tarnix must be installed again");
        return ModuleState::Damaged;
    }

    // Its functions are bound at their first call, as the browser engine's libraries are large.
    const QByteArray copyPath = "/proc/self/fd/" + QByteArray::number(copy.get());
    void* const handle = ::dlopen(copyPath.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        reportUnusable(m_name, lastLoadError());
        return ModuleState::Missing;
    }
    // The copy stays open as long as the module stays loaded, which is until the program ends: the loader
    // knows the module by that name, and would take a later copy under the same number for it.
    m_handle = handle;
    copy.release();
    return ModuleState::Usable;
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

#include "platform/crash_handler.h"

#include "platform/posix/file_descriptor.h"

#include <QDateTime>
#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <execinfo.h>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unwind.h>

// Whatever runs inside the handler neither allocates nor locks: the crash may have happened in either.

namespace platform {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kMaxFrames = 64;
// Both the crashed process and its copy end by then, so that a report that hangs never holds the restart
// long.
constexpr unsigned kReportSeconds = 3;

/// Text in a buffer of fixed size; what does not fit is dropped.
class FixedText {
public:
    FixedText& add(std::string_view text)
    {
        m_size += text.copy(m_text.data() + m_size, m_text.size() - 1 - m_size);
        return *this;
    }

    FixedText& add(qint64 number, int minimumDigits = 1)
    {
        std::array<char, 24> digits{};
        const char* end = std::to_chars(digits.begin(), digits.end(), number).ptr;
        for (auto count = end - digits.data(); count < minimumDigits; ++count)
            add("0");
        return add(std::string_view(digits.data(), end));
    }

    FixedText& addAddress(const void* address)
    {
        std::array<char, 24> digits{};
        const char* end = std::to_chars(digits.begin(), digits.end(), quintptr(address), 16).ptr;
        return add("0x").add(std::string_view(digits.data(), end));
    }

    FixedText& addLine(std::string_view name, const void* address)
    {
        return add(name).add(": ").addAddress(address).add("\n");
    }

    const char* data() const { return m_text.data(); }
    size_t size() const { return m_size; }

private:
    std::array<char, PATH_MAX> m_text{};
    size_t m_size = 0;
};

struct Preparations {
    FixedText folder;
    FixedText programName;
    FixedText message;
    sockaddr_un listener{AF_UNIX, {}};
    std::chrono::seconds utcOffset{};
    std::array<struct sigaction, NSIG> earlierActions{};
    std::array<char, 256 * 1024> stack{}; ///< the thread's own may be what overflowed
} prepared;

std::atomic_flag crashing;

struct CrashedThread {
    pid_t process;
    pid_t thread;
};

FixedText reportPath(CrashedThread crashed)
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now()) + prepared.utcOffset;
    const year_month_day date(floor<days>(now));
    const hh_mm_ss time(now - floor<days>(now));

    FixedText path = prepared.folder;
    path.add("/").add(prepared.programName.data()).add("_");
    path.add(int(date.year()), 4).add(unsigned(date.month()), 2).add(unsigned(date.day()), 2).add("_");
    path.add(time.hours().count(), 2).add(time.minutes().count(), 2).add(time.seconds().count(), 2);
    path.add("_").add(crashed.process).add("_").add(crashed.thread).add(".dmp");
    return path;
}

/// Where a jump went to no code at all, the unwinder would look for code at that address and fault
/// there; the report then starts from the frame that jumped. The copy rewrites its own saved context, which
/// the unwinder reads, as if the jump had returned at once: the return address lies on top of the stack, or
/// in the link register.
class Jump {
public:
    explicit Jump(const siginfo_t& info, ucontext_t& context)
        : m_context(context)
    {
        [[maybe_unused]] const bool faulted = info.si_signo == SIGSEGV || info.si_signo == SIGBUS;
#if defined(__x86_64__)
        m_isAJump = faulted && info.si_addr == reinterpret_cast<void*>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
        m_isAJump = faulted && info.si_addr == reinterpret_cast<void*>(context.uc_mcontext.pc);
#endif
    }

    bool isAJump() const
    {
        return m_isAJump;
    }

    /// May fault where the stack pointer was lost.
    void returnFromIt()
    {
#if defined(__x86_64__)
        greg_t* registers = m_context.uc_mcontext.gregs;
        registers[REG_RIP] = *reinterpret_cast<const greg_t*>(registers[REG_RSP]);
        registers[REG_RSP] += sizeof(greg_t);
#elif defined(__aarch64__)
        m_context.uc_mcontext.pc = m_context.uc_mcontext.regs[30];
#endif
    }

private:
    ucontext_t& m_context;
    bool m_isAJump = false;
};

/// A word of this process's memory, or nothing where the address is not mapped: read by the system, so that
/// a bad address fails the call rather than faulting.
std::optional<quintptr> readWord(quintptr address)
{
    quintptr word = 0;
    const iovec local{.iov_base = &word, .iov_len = sizeof word};
    const iovec remote{.iov_base = reinterpret_cast<void*>(address), .iov_len = sizeof word};
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != ssize_t(sizeof word))
        return std::nullopt;
    return word;
}

/// What the signal's context says of where the thread was, which needs no unwinding: where the unwinder
/// fails, as on a smashed stack, this is what the report has.
void addRegisters(FixedText& text, const siginfo_t& info, const ucontext_t& context, bool jumped)
{
    text.addLine("fault address", info.si_addr);
    quintptr instruction = 0;
    quintptr stack = 0;
    std::optional<quintptr> returnAddress;
#if defined(__x86_64__)
    const greg_t* registers = context.uc_mcontext.gregs;
    instruction = quintptr(registers[REG_RIP]);
    stack = quintptr(registers[REG_RSP]);
    const auto frame = quintptr(registers[REG_RBP]);
    constexpr quintptr kLargestFrame = 1024 * 1024;
    if (jumped) // the call has just pushed it
        returnAddress = readWord(stack);
    else if (frame >= stack && frame - stack < kLargestFrame) // where the code keeps a frame pointer
        returnAddress = readWord(frame + sizeof(quintptr));
#elif defined(__aarch64__)
    instruction = quintptr(context.uc_mcontext.pc);
    stack = quintptr(context.uc_mcontext.sp);
    returnAddress = quintptr(context.uc_mcontext.regs[30]);
#endif
    text.addLine("instruction pointer", reinterpret_cast<const void*>(instruction));
    text.addLine("stack pointer", reinterpret_cast<const void*>(stack));
    if (returnAddress)
        text.addLine("return address", reinterpret_cast<const void*>(*returnAddress));
    else
        text.add("return address: unknown\n");
}

struct FrameWriting {
    int file;
    int written;
};

/// Each frame is written as soon as it is found: where the unwinder faults or hangs further on, the frames
/// before are in the report.
_Unwind_Reason_Code writeFrame(_Unwind_Context* context, void* writing)
{
    auto& state = *static_cast<FrameWriting*>(writing);
    void* address = reinterpret_cast<void*>(_Unwind_GetIP(context));
    if (!address || state.written++ >= kMaxFrames)
        return _URC_END_OF_STACK;
    ::backtrace_symbols_fd(&address, 1, state.file);
    return _URC_NO_REASON;
}

/// The copy holds nothing of the process but the report: not its sockets, nor its locks, which the program
/// that the watchdog starts again takes over at once.
int keepOnly(int file)
{
    constexpr int kReportDescriptor = STDERR_FILENO + 1;
    if (file >= 0 && file != kReportDescriptor) {
        ::dup2(file, kReportDescriptor);
        file = kReportDescriptor;
    }
    ::close_range(file >= 0 ? kReportDescriptor + 1 : kReportDescriptor, ~0U, 0);
    return file;
}

/// `context` is the signal's, which the report may change; without one, no jump is followed. In the copy,
/// everything else that the process had open is closed.
void writeReport(const siginfo_t& info, ucontext_t* context, CrashedThread crashed, bool inCopy)
{
    ::mkdir(prepared.folder.data(), S_IRWXU);
    const FixedText path = reportPath(crashed);
    int opened = ::open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (inCopy)
        opened = keepOnly(opened);
    const FileDescriptor file(opened);
    if (!file)
        return;

    const int signal = info.si_signo;
    FixedText head;
    head.add("signal: ").add(signal).add(" (SIG").add(::sigabbrev_np(signal)).add(")\n");
    head.add("thread: ").add(crashed.thread).add("\n");
    std::optional<Jump> jump;
    if (context) {
        jump.emplace(info, *context);
        addRegisters(head, info, *context, jump->isAJump());
    }
    if (jump && jump->isAJump())
        head.add("jumped to: ").addAddress(info.si_addr).add(", from the frame after the signal's\n");
    head.add("backtrace:\n");
    if (::write(file.get(), head.data(), head.size()) != ssize_t(head.size())) {
        ::unlink(path.data()); // a full folder: no report rather than an empty or broken one
        return;
    }

    if (jump && jump->isAJump())
        jump->returnFromIt();
    FrameWriting writing{file.get(), 0};
    _Unwind_Backtrace(writeFrame, &writing);
}

/// Only calls that are safe in a signal handler, and none that could fault on what the crash left behind.
void tellTheWatchdog()
{
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
    const auto* address = reinterpret_cast<const sockaddr*>(&prepared.listener);
    if (::connect(socket.get(), address, sizeof prepared.listener) == 0)
        ::send(socket.get(), prepared.message.data(), prepared.message.size(), MSG_NOSIGNAL);
}

/// Even where the thread had blocked the alarm: in the copy, which has no other thread, it would never come.
void endInAWhile()
{
    ::signal(SIGALRM, SIG_DFL);
    sigset_t alarm = {};
    ::sigemptyset(&alarm);
    ::sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    ::alarm(kReportSeconds);
}

/// Has a copy of the process write the report, since the unwinder reads whatever the crash left behind and
/// may fault on it, which would end a handler at once. The copy is made before the watchdog is told, as
/// the watchdog may end this process then, and it outlives that end.
void reportToWatchdogAndFile(const siginfo_t& info, ucontext_t& context)
{
    const CrashedThread crashed{::getpid(), ::gettid()};
    const pid_t writer = ::_Fork();
    if (writer == 0) {
        for (const int fatal : kFatalSignals)
            ::signal(fatal, SIG_DFL);
        endInAWhile();
        writeReport(info, &context, crashed, true);
        ::_exit(0);
    }
    tellTheWatchdog();
    if (writer < 0)
        writeReport(info, nullptr, crashed, false); // the earlier handler may return to the context
    else
        while (::waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {}
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    if (crashing.test_and_set()) {
        ::sleep(kReportSeconds); // another thread is reporting, and will end the process
    } else {
        endInAWhile(); // even if the report hangs
        reportToWatchdogAndFile(*info, *static_cast<ucontext_t*>(context));
    }
    ::sigaction(signal, &prepared.earlierActions[signal], nullptr);
    ::raise(signal);
}

} // namespace

void installCrashHandler(const CrashReporting& reporting)
{
    prepared.folder.add(QFile::encodeName(reporting.folder).constData());
    prepared.programName.add(QFile::encodeName(reporting.programName).constData());
    prepared.message.add(std::string_view(reporting.message.constData(), size_t(reporting.message.size())));
    qstrncpy(prepared.listener.sun_path, QFile::encodeName(reporting.socketPath),
             sizeof prepared.listener.sun_path);
    prepared.utcOffset = std::chrono::seconds(QDateTime::currentDateTime().offsetFromUtc());

    // The first unwinding sets the unwinder up, which allocates.
    void* frame = nullptr;
    ::backtrace(&frame, 1);

    const stack_t stack{.ss_sp = prepared.stack.data(), .ss_flags = 0, .ss_size = prepared.stack.size()};
    ::sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, &prepared.earlierActions[signal]);
}

} // namespace platform

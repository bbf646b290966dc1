#include "platform/desktop/opener.h"

#include "platform/open_file_limit.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QPointer>
#include <QProcess>

using namespace std::chrono_literals;

namespace platform {
namespace {

constexpr char kOpener[] = "xdg-open"; // the freedesktop.org opener, which defers to the desktop's own
constexpr auto kVerdictTime = 5s;      // it may run as long as a browser that it has started

} // namespace

void openExternally(const QUrl& address, QObject* context, std::function<void()> failed)
{
    // Not a child of the context, whose end would kill it. What it starts inherits its output, so none of
    // that may fill a pipe that nobody reads.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(kOpener);
    opener->setArguments({address.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->setProcessEnvironment(otherProgramsEnvironment());
    opener->setChildProcessModifier(restoreStartOpenFileLimit);

    const QPointer caller(context);
    const QDeadlineTimer verdictDue(kVerdictTime);
    const auto fail = [caller, failed = std::move(failed)](const QString& reason) {
        qWarning().noquote() << "The desktop could not open a page or folder:" << reason;
        if (caller)
            failed();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        fail(QString(kOpener) + " cannot be started: " + opener->errorString());
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, fail, verdictDue](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && !verdictDue.hasExpired())
                             fail(QString(kOpener) + " ended with " + QString::number(code));
                         opener->deleteLater();
                     });
    opener->start();
}

} // namespace platform

/*
 * Replaces this process by tools/sandbox, which receives the needs, "--" and this program's path
 * and arguments. The variable TARNIX_SANDBOX stops the program from doing so again.
 */
#include "support/sandbox.h"

#include "platform/process.h"
#include "support/locations.h"

#include <QByteArrayList>
#include <QFile>

#include <unistd.h>

/// Defined for each program by its NEEDS in CMake.
extern const char kSandboxNeeds[];

void enterSandbox(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("TARNIX_SANDBOX"))
        return;

    QByteArrayList command{QFile::encodeName(sourcePath("tools/sandbox"))};
    command += QByteArray(kSandboxNeeds).split(' ');
    // Splitting an empty text, or one with doubled blanks, leaves empty words.
    command.removeAll("");
    command += {"--", QFile::encodeName(platform::executablePath())};
    command += QByteArrayList(argv + 1, argv + argc);

    // These pointers reach into `command`, which must stay unchanged until the call.
    std::vector<char*> arguments;
    for (QByteArray& word : command)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    ::execv(arguments.front(), arguments.data());
    qFatal("cannot start %s", arguments.front());
}

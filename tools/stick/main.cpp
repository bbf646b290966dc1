#include "control/control_client.h"
#include "stick.h"

#include <QGuiApplication>
#include <QJsonDocument>

#include <cstdio>

namespace {

constexpr char kUsage[] = R"(Usage: tarnix-stick FOLDER run [SETTING=VALUE]...
       tarnix-stick FOLDER COMMAND [ARGUMENT=VALUE]...

"run" is a simulated stick that keeps its state in FOLDER, and prints "ready" once it is.
Any other command is given to the stick that runs there, and its result printed as JSON.
A value is JSON, or else text. tools/stick/README.md lists the settings and commands.
)";

QJsonObject parsePairs(const QStringList& pairs)
{
    QJsonObject object;
    for (const QString& pair : pairs) {
        const QString text = pair.section('=', 1);
        const QJsonArray parsed = QJsonDocument::fromJson('[' + text.toUtf8() + ']').array();
        object[pair.section('=', 0, 0)] = parsed.size() == 1 ? parsed.first() : QJsonValue(text);
    }
    return object;
}

int run(const QString& folder, const QJsonObject& settings)
{
    if (!sendControl(folder, "status").contains("error"))
        throw std::runtime_error("a stick already runs in " + folder.toStdString());
    Stick stick(folder, settings);
    stick.start();
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int control(const QString& folder, const QString& command, const QJsonObject& arguments)
{
    const QJsonObject result = sendControl(folder, command, arguments);
    if (result.contains("error"))
        throw std::runtime_error(result["error"].toString().toStdString());
    std::puts(QJsonDocument(result).toJson(QJsonDocument::Compact));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // It paints its screen with real fonts, and opens no window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QGuiApplication::setDesktopSettingsAware(false);
    const QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const QJsonObject pairs = parsePairs(arguments.mid(2));
        return arguments[1] == "run" ? run(arguments[0], pairs) : control(arguments[0], arguments[1], pairs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnix-stick: %s\n", error.what());
        return 1;
    }
}

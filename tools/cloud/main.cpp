#include "stand_in.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarnix-cloud FOLDER\n", stderr);
        return 2;
    }
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        qCritical() << "cannot listen:" << server.errorString();
        return 1;
    }

    const StandIn standIn(argv[1], "http://127.0.0.1:" + QString::number(server.serverPort()));
    serveHttp(server, [&standIn](const Request& request) { return standIn.answer(request); });
    std::fputs(standIn.productSettings().constData(), stdout);
    // Whoever reads the settings gets end of file now, while the server runs on.
    std::fclose(stdout);
    return QCoreApplication::exec();
}

// tarnix-typist TITLE
//
// A window of another program, as the user's editor would be: a line to type into, under the title. It
// prints the line at each change, so that a test can tell where the keys went. Its toolkit tells the window
// manager when the user last typed or clicked in it, as the usual ones do.
#include <QApplication>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLineEdit line;
    line.setWindowTitle(application.arguments().value(1));
    QObject::connect(&line, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    line.resize(320, 40);
    line.show();
    return application.exec();
}

/*
 * Shows a plain 960x720 window at the centre of the primary screen and runs until closed or
 * terminated.
 */
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QWidget window;
    window.resize(960, 720);
    window.move(QGuiApplication::primaryScreen()->geometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}

#include "support/desktop.h"

#include "support/run.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QString xdotool(const QStringList& arguments)
{
    const RunResult result = run("xdotool", arguments);
    return result.succeeded() ? QString::fromUtf8(result.output).trimmed() : QString();
}

QPoint screenPosition(const QWidget* widget, QPoint point)
{
    return widget->mapToGlobal(point) * widget->devicePixelRatio();
}

void clickAt(QPoint screenPoint, Qt::MouseButton button)
{
    const char* number = button == Qt::LeftButton ? "1" : button == Qt::MiddleButton ? "2" : "3";
    xdotool(
        {"mousemove", QString::number(screenPoint.x()), QString::number(screenPoint.y()), "click", number});
}

void clickOn(const QWidget* widget, Qt::MouseButton button)
{
    clickAt(screenPosition(widget, widget->rect().center()), button);
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

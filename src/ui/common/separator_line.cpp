#include "ui/common/separator_line.h"

#include <QWidget>

QWidget* createSeparatorLine(QWidget* parent, LineSurface surface)
{
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setAttribute(Qt::WA_StyledBackground);
    if (surface == LineSurface::Native)
        line->setAttribute(Qt::WA_NativeWindow);
    line->setStyleSheet("background-color: #D9D9D9;");
    return line;
}

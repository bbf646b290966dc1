#include "ui/common/shared_icon_style.h"

#include <QGuiApplication>
#include <QStyleOption>
#include <QWidget>

QIcon SharedIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                    const QWidget* widget) const
{
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    QIcon& icon = m_icons[{standardIcon, direction}];
    if (icon.isNull())
        icon = QProxyStyle::standardIcon(standardIcon, option, widget);
    return icon;
}

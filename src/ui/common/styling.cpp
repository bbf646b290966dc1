#include "ui/common/styling.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <tuple>

namespace {

template <typename Widget>
Widget* makeStyled(QWidget* parent, const QString& objectName, const char* property, const QString& value,
                   const QRect& geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(objectName);
    if (!value.isEmpty())
        widget->setProperty(property, value);
    if (geometry.isValid())
        widget->setGeometry(geometry);
    return widget;
}

} // namespace

QFont uiFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({"PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", "sans-serif"});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void prepareUiFont()
{
    // Latin and Chinese, so that the fallbacks for both are looked up.
    std::ignore = QFontMetrics(uiFont(14)).horizontalAdvance(QStringLiteral("Tarnix \u8bbe\u5907"));
}

void setPointSize(QWidget* widget, int pointSize)
{
    QFont font = widget->font();
    font.setPointSize(pointSize);
    widget->setFont(font);
}

void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    repolish(widget);
}

void appendStyleSheet(QWidget* widget, const QString& declarations)
{
    widget->setStyleSheet(widget->styleSheet() + declarations);
}

QPixmap artwork(const QString& path, QSize size)
{
    return QIcon(path).pixmap(size, qGuiApp->devicePixelRatio());
}

QIcon applicationIcon()
{
    QFileInfoList sizes = QDir(":/app_icon").entryInfoList(QDir::Files);
    std::ranges::sort(sizes, {}, [](const QFileInfo& size) { return size.baseName().toInt(); }); // "16" first
    QIcon icon;
    for (const QFileInfo& size : sizes)
        icon.addFile(size.filePath());
    return icon;
}

QLabel* makeLabel(QWidget* parent, const QString& objectName, const QString& labelType, const QRect& geometry)
{
    auto* label = makeStyled<QLabel>(parent, objectName, "label-type", labelType, geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& buttonType,
                        const QRect& geometry)
{
    auto* button = makeStyled<QPushButton>(parent, objectName, "button-type", buttonType, geometry);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

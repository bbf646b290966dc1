#include "ui/shell/message_widget.h"

#include "ui/common/styling.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kMinimumWidth = 240;
constexpr int kSideMargin = 16;
constexpr int kGapBeforeCount = 16;

} // namespace

MessageWidget::MessageWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setMinimumWidth(kMinimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void MessageWidget::setDeviceName(const QString& name)
{
    m_deviceName = name;
    update();
}

void MessageWidget::resetCount()
{
    setCount(0);
}

void MessageWidget::addMessage()
{
    setCount(m_count + 1);
}

void MessageWidget::removeMessage()
{
    setCount(qMax(m_count - 1, 0));
}

void MessageWidget::setCount(int count)
{
    m_count = count;
    setVisible(count > 0);
    update();
}

void MessageWidget::mousePressEvent(QMouseEvent*)
{
    m_pressed = true;
    update();
}

void MessageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!std::exchange(m_pressed, false))
        return;
    update();
    if (rect().contains(event->position().toPoint()))
        emit onMessageClicked();
}

void MessageWidget::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void MessageWidget::leaveEvent(QEvent*)
{
    m_hovered = false;
    m_pressed = false;
    update();
}

void MessageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(m_pressed ? "#C9C9C9" : m_hovered ? "#F2F2F2" : "#FBFBFB"));
    const QRect content = rect().adjusted(kSideMargin, 0, -kSideMargin, 0);

    const QString countText = tr("%1条新消息").arg(m_count);
    painter.setFont(uiFont(14, QFont::Normal));
    painter.setPen(QColor("#FF3B30"));
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, countText);

    const int countWidth = painter.fontMetrics().horizontalAdvance(countText);
    const int nameWidth = qMax(0, content.width() - countWidth - kGapBeforeCount);
    painter.setFont(uiFont(14, QFont::Medium));
    painter.setPen(QColor("#222222"));
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_deviceName, Qt::ElideRight, nameWidth));
}

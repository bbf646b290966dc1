#include "ui/device_window/arror_widget.h"

#include "core/app_signals.h"
#include "ui/common/frameless.h"
#include "ui/common/kept_within.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kGapBelowButton = 10;
constexpr qreal kCornerRadius = 16;
constexpr qreal kOutlineWidth = 0.4;

} // namespace

ArrorWidget::ArrorWidget(QWidget* parent)
    : QWidget(parent)
{
    // A popup that no window manager places or focuses: it lies exactly where it is put, and the keyboard
    // that it borrows while it is open goes back to the window that had it.
    makeFrameless(this, Qt::Popup);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QWidget::close);
}

void ArrorWidget::pointAt(const QWidget& button, const QRect& room)
{
    const QPoint wanted = button.mapToGlobal(
        QPoint(button.width() / 2 - kArrowX - kArrowWidth / 2, button.height() + kGapBelowButton));
    const QPoint kept = keptWithin(QRect(wanted, size()), room);
    // The arrow slides only while the popup is hidden, as its shape is cut again only at a show; clear of
    // the rounded corners, also where the button lies beyond them.
    if (!isVisible()) {
        const int corner = static_cast<int>(kCornerRadius);
        m_arrowX
            = std::max(corner, std::min(kArrowX + wanted.x() - kept.x(), width() - corner - kArrowWidth));
    }
    move(kept);
}

void ArrorWidget::onCloseBtnClicked()
{
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void ArrorWidget::addCloseButton(QPoint position)
{
    auto* button = new QPushButton(this);
    button->setObjectName("popCloseButton");
    button->setGeometry({position, QSize(24, 24)});
    button->setIcon(QIcon(":/resources/icon/close_icon.png"));
    button->setIconSize({12, 12});
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &ArrorWidget::onCloseBtnClicked);
}

void ArrorWidget::paintEvent(QPaintEvent* event)
{
    QPainterPath body;
    body.addRoundedRect(0, kArrowHeight, width(), height() - kArrowHeight, kCornerRadius, kCornerRadius);
    QPainterPath arrow(QPointF(m_arrowX, kArrowHeight));
    arrow.lineTo(m_arrowX + kArrowWidth / 2.0, 0);
    arrow.lineTo(m_arrowX + kArrowWidth, kArrowHeight);
    arrow.lineTo(m_arrowX + kArrowWidth / 2.0, kArrowHeight + 1); // overlaps the body, or a seam would show
    arrow.closeSubpath();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, kOutlineWidth));
    painter.setBrush(Qt::white);
    painter.drawPath(body.united(arrow));
    QWidget::paintEvent(event);
}

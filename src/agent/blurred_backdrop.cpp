#include "agent/blurred_backdrop.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr double kBlurScale = 0.06;
constexpr int kFadeMs = 140;

QImage blurred(const QImage& snapshot)
{
    if (snapshot.isNull())
        return {};
    return snapshot.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled((snapshot.size() * kBlurScale).expandedTo({1, 1}), Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation)
        .scaled(snapshot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

BlurredBackdrop::BlurredBackdrop(QWidget* widget)
    : m_widget(widget)
{
    m_fade.setDuration(kFadeMs);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, widget, [widget] { widget->update(); });
    QObject::connect(&m_fade, &QVariantAnimation::finished, widget, [this] { m_previous = {}; });
}

void BlurredBackdrop::setSnapshot(const QImage& snapshot, bool animate)
{
    m_fade.stop();
    m_previous = std::exchange(m_current, blurred(snapshot));
    if (animate && !m_current.isNull() && !m_previous.isNull())
        m_fade.start();
    else
        m_previous = {};
    m_widget->update();
}

void BlurredBackdrop::paint(QPainter& painter, const QRectF& area) const
{
    painter.save();
    if (!m_previous.isNull()) {
        const double progress = m_fade.currentValue().toDouble();
        painter.setOpacity(1 - progress);
        painter.drawImage(area, m_previous);
        painter.setOpacity(progress);
    }
    painter.drawImage(area, m_current);
    painter.restore();
}

#include "ui/device_window/overlay_fade.h"

#include <QWidget>

namespace {

constexpr int kFadeMs = 180;

} // namespace

OverlayFade::OverlayFade()
{
    m_animation.setDuration(kFadeMs);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& progress) { setProgress(progress.toDouble()); });
    connect(&m_animation, &QVariantAnimation::finished, this, &OverlayFade::finish);
}

void OverlayFade::start(QWidget* from, QWidget* to)
{
    finish();
    m_from = from;
    m_to = to;
    setProgress(0);
    to->show();
    to->raise();
    m_animation.start();
}

void OverlayFade::finish()
{
    if (!m_to)
        return;
    m_animation.stop();
    m_from->hide();
    std::exchange(m_from, nullptr)->setWindowOpacity(1);
    std::exchange(m_to, nullptr)->setWindowOpacity(1);
    emit finished();
}

void OverlayFade::setProgress(double progress)
{
    if (!m_to)
        return;
    m_from->setWindowOpacity(1 - progress);
    m_to->setWindowOpacity(progress);
}

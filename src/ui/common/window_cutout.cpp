#include "ui/common/window_cutout.h"

#include "platform/desktop/window_system.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <span>
#include <utility>

namespace {

constexpr int kFaintestKeptAlpha = 20; // keeps the innermost pixel or so of a shadow
constexpr QColor kBackdrop(0xC8, 0xC8, 0xC8);

} // namespace

WindowCutout::WindowCutout(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool WindowCutout::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || (type == QEvent::Resize && m_window->isVisible()))
        updateShape();
    else if (type == QEvent::Paint && m_cut)
        paintBackdrop();
    return false;
}

// Asked anew each time: the user can switch the compositor on and off.
void WindowCutout::updateShape()
{
    if (std::exchange(m_cut, false))
        m_window->clearMask();
    if (m_window->isWindow() && m_window->testAttribute(Qt::WA_TranslucentBackground)
        && !platform::canShowTranslucentWindows()) {
        m_window->setMask(paintedShape());
        m_cut = true;
    }
}

QRegion WindowCutout::paintedShape()
{
    QImage picture(m_window->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    m_window->render(&picture, {}, {}, QWidget::DrawChildren);

    const std::span pixels(reinterpret_cast<QRgb*>(picture.bits()), picture.sizeInBytes() / sizeof(QRgb));
    for (QRgb& pixel : pixels)
        pixel = qAlpha(pixel) >= kFaintestKeptAlpha ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0);
    return QBitmap::fromImage(picture.createAlphaMask());
}

void WindowCutout::paintBackdrop()
{
    QPainter painter(m_window);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(m_window->rect(), kBackdrop);
}

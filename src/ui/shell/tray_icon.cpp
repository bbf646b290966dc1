#include "ui/shell/tray_icon.h"

#include <QApplication>
#include <QStyle>

using namespace std::chrono_literals;

namespace {

constexpr auto kBlinkInterval = 500ms;
constexpr int kMaxToolTipLength = 127;

QIcon blankIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QSystemTrayIcon(parent)
    , m_blank(blankIcon())
{
    const QString name = QGuiApplication::applicationDisplayName();
    setToolTip(name.isEmpty() ? "Tarnix" : name.left(kMaxToolTipLength));
    m_blinkTimer.setInterval(kBlinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { setDark(!m_dark); });
}

void TrayIcon::setPicture(const QIcon& picture)
{
    m_picture = picture.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DesktopIcon) : picture;
    setDark(m_dark);
}

void TrayIcon::setBlinking(bool blinking)
{
    if (blinking)
        m_blinkTimer.start();
    else
        m_blinkTimer.stop();
    setDark(blinking);
}

void TrayIcon::setDark(bool dark)
{
    m_dark = dark;
    setIcon(dark ? m_blank : m_picture);
}

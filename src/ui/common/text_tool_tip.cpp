#include "ui/common/text_tool_tip.h"

#include "ui/common/frameless.h"
#include "ui/common/styling.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kMinWidth = 167;
constexpr int kMinHeight = 48;
constexpr int kMinHeightWithButton = 60;
constexpr int kPadding = 8;
constexpr int kScreenMargin = 10;
constexpr int kFadeOutMs = 1000;

} // namespace

TextToolTip::TextToolTip(QWidget* parent, bool hasCloseButton)
    : QWidget(parent)
    , m_fade(this, "opacity")
{
    makeFrameless(this, Qt::ToolTip);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (hasCloseButton)
        createCloseButton();

    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &TextToolTip::startFadeOut);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QPropertyAnimation::finished, this, [this] {
        if (qFuzzyIsNull(m_fade.endValue().toFloat()))
            finishFadeOut();
    });
}

void TextToolTip::createCloseButton()
{
    m_closeButton = makeButton(this, "tipCloseButton", {});
    m_closeButton->setIcon(QIcon(":/resources/icon/close_hove.png"));
    m_closeButton->setIconSize({8, 8});
    m_closeButton->setFixedSize(18, 18);
    connect(m_closeButton, &QPushButton::clicked, this, &TextToolTip::hideTip);
}

void TextToolTip::embedInParent()
{
    m_embedded = true;
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    if (m_closeButton)
        m_closeButton->setFocusPolicy(Qt::NoFocus); // the keys stay with what had them
    hide(); // until shown: a child that was never hidden shows with its window
}

void TextToolTip::showTip(const QString& text, QPoint anchor, int fadeInMs, int displayMs,
                          const QString& highlight)
{
    m_showing = true;
    m_text = text;
    m_highlight = highlight;

    ensurePolished(); // the style sheet's font decides the size
    setFixedSize(bubbleSize());
    pointAt(anchor);
    setOpacity(0);
    show();
    raise();
    update();

    fade(0, 1, fadeInMs);
    m_hideTimer.start(displayMs);
}

void TextToolTip::pointAt(QPoint anchor)
{
    move(positionFor(anchor));
}

void TextToolTip::setOpacity(float opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    if (!m_embedded)
        setWindowOpacity(opacity);
    update();
}

void TextToolTip::hideTip()
{
    hide();
}

void TextToolTip::startFadeOut()
{
    fade(m_opacity, 0, kFadeOutMs);
}

void TextToolTip::finishFadeOut()
{
    hide();
}

void TextToolTip::fade(float from, float to, int durationMs)
{
    m_fade.stop();
    m_fade.setDuration(durationMs);
    m_fade.setStartValue(from);
    m_fade.setEndValue(to);
    m_fade.start();
}

bool TextToolTip::hasHighlight() const
{
    return m_closeButton && !m_highlight.isEmpty() && m_text.contains(m_highlight);
}

QSize TextToolTip::bubbleSize() const
{
    const int margins = m_closeButton ? m_closeButton->width() + 32 : 20;
    const int boxPadding = hasHighlight() ? 2 * kPadding : 0;
    const QSize needed(margins + boxPadding + fontMetrics().horizontalAdvance(m_text),
                       fontMetrics().height() + 2 * kPadding);
    return needed.expandedTo({kMinWidth, m_closeButton ? kMinHeightWithButton : kMinHeight});
}

QPoint TextToolTip::positionFor(QPoint anchor) const
{
    const QPoint wanted(anchor.x() - width() / 2, anchor.y());
    if (m_embedded && parentWidget())
        return {std::clamp(wanted.x(), 0, std::max(parentWidget()->width() - width(), 0)),
                std::clamp(wanted.y(), 0, std::max(parentWidget()->height() - height(), 0))};
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;

    const QRect area = screen->geometry() - (QMargins() + kScreenMargin);
    return {std::max(area.left(), std::min(wanted.x(), area.right() - width())),
            std::max(area.top(), std::min(wanted.y(), area.bottom() - height()))};
}

void TextToolTip::paintEvent(QPaintEvent*)
{
    const bool dark = m_closeButton != nullptr;
    const qreal radius = cornerRadius();
    // An embedded bubble shows nothing through it, so its card is the dark card as seen over a dark picture.
    const QColor card
        = dark ? (m_embedded ? QColor(0x11, 0x11, 0x11) : QColor(0, 0, 0, 220)) : QColor(0xFB, 0xFB, 0xFB);
    QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    if (m_embedded) { // its window's opacity is its parent's: the text alone fades
        const auto towards = [this](int from, int to) { return from + qRound((to - from) * m_opacity); };
        ink = QColor(towards(card.red(), ink.red()), towards(card.green(), ink.green()),
                     towards(card.blue(), ink.blue()));
    }

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (m_embedded)
        painter.fillRect(rect(), card); // beyond the mask's edge, as an antialiased corner meets it
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), radius, radius);

    const int rightInset = dark ? m_closeButton->width() + 2 * kPadding : kPadding;
    const QRect textArea = rect().adjusted(kPadding, kPadding, -rightInset, -kPadding);
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    if (hasHighlight())
        drawHighlightedText(painter, textArea);
    else
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

void TextToolTip::drawHighlightedText(QPainter& painter, const QRect& area) const
{
    const QFontMetrics metrics = fontMetrics();
    const qsizetype start = m_text.indexOf(m_highlight);
    const QString before = m_text.left(start);
    const QString after = m_text.mid(start + m_highlight.size());

    const int beforeWidth = metrics.horizontalAdvance(before);
    const int boxWidth = metrics.horizontalAdvance(m_highlight) + 2 * kPadding;
    const int x = area.x() + (area.width() - beforeWidth - boxWidth - metrics.horizontalAdvance(after)) / 2;
    const int baseline = area.y() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
    const QRect box(x + beforeWidth, baseline - metrics.ascent() - 3, boxWidth, metrics.height() + 6);

    painter.drawText(x, baseline, before);
    painter.drawRoundedRect(box, 4, 4);
    painter.drawText(box.left() + kPadding, baseline, m_highlight);
    painter.drawText(box.right() + 1, baseline, after);
}

void TextToolTip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_embedded) {
        QBitmap shape(size());
        shape.fill(Qt::color0);
        QPainter painter(&shape);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), cornerRadius(), cornerRadius());
        painter.end();
        setMask(shape);
    }
    if (m_closeButton)
        m_closeButton->move(width() - m_closeButton->width() - kPadding,
                            (height() - m_closeButton->height()) / 2);
}

void TextToolTip::hideEvent(QHideEvent* event)
{
    m_showing = false;
    m_hideTimer.stop();
    m_fade.stop();
    QWidget::hideEvent(event);
}

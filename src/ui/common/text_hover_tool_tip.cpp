#include "ui/common/text_hover_tool_tip.h"

#include "core/language_manager.h"
#include "ui/common/frameless.h"
#include "ui/common/kept_within.h"
#include "ui/common/paragraph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

namespace {

constexpr int kArrowDepth = 10;
constexpr int kArrowHalfWidth = 11;
constexpr int kCornerRadius = 8;
constexpr int kTextInset = 8;
constexpr int kMaxTextWidth = 380;
constexpr int kTextPixelSize = 12;

Qt::Edge oppositeEdge(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    default:
        return Qt::TopEdge;
    }
}

QMargins arrowRoom(Qt::Edge edge)
{
    const auto depth = [edge](Qt::Edge side) { return side == edge ? kArrowDepth : 0; };
    return {depth(Qt::LeftEdge), depth(Qt::TopEdge), depth(Qt::RightEdge), depth(Qt::BottomEdge)};
}

QPolygon arrowShape(Qt::Edge edge, const QRect& bounds)
{
    const auto triangle = [](QPoint tip, QPoint inwards) {
        const QPoint base = tip + inwards * kArrowDepth;
        const QPoint across = inwards.transposed() * kArrowHalfWidth;
        return QPolygon({tip, base - across, base + across});
    };
    const QPoint centre = bounds.center();
    switch (edge) {
    case Qt::TopEdge:
        return triangle({centre.x(), bounds.top()}, {0, 1});
    case Qt::LeftEdge:
        return triangle({bounds.left(), centre.y()}, {1, 0});
    case Qt::RightEdge:
        return triangle({bounds.right(), centre.y()}, {-1, 0});
    default:
        return triangle({centre.x(), bounds.bottom()}, {0, -1});
    }
}

struct Placement {
    QPoint position;
    bool fits;
};

Placement placeTip(Qt::Edge edge, QSize tip, const QRect& target, const QRect& screen)
{
    QPoint at = target.center() - QPoint(tip.width() / 2, tip.height() / 2);
    switch (edge) {
    case Qt::TopEdge:
        at.setY(target.bottom() + 1);
        return {at, at.y() + tip.height() <= screen.bottom()};
    case Qt::LeftEdge:
        at.setX(target.right() + 1);
        return {at, at.x() + tip.width() <= screen.right()};
    case Qt::RightEdge:
        at.setX(target.left() - tip.width() - 1);
        return {at, at.x() >= screen.left()};
    default:
        at.setY(target.top() - tip.height() - 1);
        return {at, at.y() >= screen.top()};
    }
}

} // namespace

TextHoverToolTip::TextHoverToolTip(const QString& text, Qt::Edge arrowEdge, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_arrowEdge(arrowEdge)
    , m_shownEdge(arrowEdge)
{
    makeFrameless(this, Qt::ToolTip);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &TextHoverToolTip::updateText);
}

void TextHoverToolTip::setText(const QString& text)
{
    m_text = text;
    updateText();
}

void TextHoverToolTip::addHighlight(const QString& phrase)
{
    if (!phrase.isEmpty())
        m_highlights.append(phrase);
}

void TextHoverToolTip::clearHighlights()
{
    m_highlights.clear();
}

void TextHoverToolTip::updateText()
{
    resize(sizeHint());
    update();
    if (isVisible())
        showForTarget(m_target);
}

void TextHoverToolTip::showForTarget(QWidget* target)
{
    if (!target)
        return;

    resize(sizeHint());
    const QRect targetRect(target->mapToGlobal(QPoint()), target->size());
    const QScreen* screen = QGuiApplication::screenAt(targetRect.topLeft());
    const QRect area = (screen ? screen : target->screen())->availableGeometry();

    m_shownEdge
        = placeTip(m_arrowEdge, size(), targetRect, area).fits ? m_arrowEdge : oppositeEdge(m_arrowEdge);
    const QPoint at = placeTip(m_shownEdge, size(), targetRect, area).position;
    move(keptWithin(QRect(at, size()), area));

    m_target = target;
    qApp->installEventFilter(this);
    show();
    raise();
    update();
}

void TextHoverToolTip::hideTip()
{
    qApp->removeEventFilter(this);
    m_target.clear();
    hide();
}

QSize TextHoverToolTip::sizeHint() const
{
    QTextDocument document;
    layoutDocument(document, kMaxTextWidth);
    // Rounded up: a fraction of a pixel less would wrap the longest line when it is painted.
    const QSize text(qCeil(document.idealWidth()), qCeil(document.size().height()));
    return text.grownBy(arrowRoom(m_arrowEdge) + kTextInset)
        .expandedTo({2 * kArrowHalfWidth, 2 * kArrowHalfWidth});
}

void TextHoverToolTip::layoutDocument(QTextDocument& document, int width) const
{
    const QChar lineBreak = m_highlights.isEmpty() ? QChar::Space : QChar::LineSeparator;
    setParagraph(document, QString(m_text).replace('\n', lineBreak), kTextPixelSize,
                 QColor::fromRgbF(1, 1, 1, 0.7f));

    QTextCharFormat emphasis;
    emphasis.setFontWeight(QFont::Bold);
    emphasis.setForeground(QColor::fromRgbF(1, 1, 1, 0.9f));
    for (const QString& phrase : m_highlights) {
        for (QTextCursor match = document.find(phrase); !match.isNull(); match = document.find(phrase, match))
            match.mergeCharFormat(emphasis);
    }
    document.setTextWidth(width);
}

void TextHoverToolTip::paintEvent(QPaintEvent*)
{
    const QRect body = rect() - arrowRoom(m_shownEdge);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 230));
    painter.drawRoundedRect(body, kCornerRadius, kCornerRadius);
    painter.drawPolygon(arrowShape(m_shownEdge, rect()));

    const QRect textArea = body - (QMargins() + kTextInset);
    QTextDocument document;
    layoutDocument(document, textArea.width());
    painter.translate(textArea.topLeft());
    document.drawContents(&painter);
}

bool TextHoverToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (isVisible() && dismisses(watched, event))
        hideTip();
    return false;
}

bool TextHoverToolTip::dismisses(const QObject* watched, const QEvent* event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QWidget* pressed
            = QApplication::widgetAt(static_cast<const QMouseEvent*>(event)->globalPosition().toPoint());
        return !pressed || (pressed != this && pressed != m_target);
    }
    case QEvent::WindowDeactivate:
        return watched != this;
    case QEvent::ApplicationStateChange:
        return static_cast<const QApplicationStateChangeEvent*>(event)->applicationState()
               != Qt::ApplicationActive;
    default:
        return false;
    }
}

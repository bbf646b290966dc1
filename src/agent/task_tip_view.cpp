#include "agent/task_tip_view.h"

#include "agent/blurred_backdrop.h"
#include "ui/common/styling.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

using enum TaskTipControl;

namespace {

// Lengths are those at scale 1.
constexpr double kWidth = 600;
constexpr double kCornerRadius = 16;
constexpr double kShadowMargin = 8;
constexpr double kPromptTitleHeight = 84;
constexpr double kIconSize = 16;
constexpr double kIconGap = 8;
constexpr double kActionGap = 40;

constexpr QColor kAccent(0x06, 0x7A, 0xFF);
constexpr QColor kHairline(0xEE, 0xEE, 0xEE);

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRectF inset(const QRectF& rect, double distance)
{
    return rect.adjusted(distance, distance, -distance, -distance);
}

void drawCentered(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, QColor color)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

TaskTipView::TaskTipView(const State& state, QSize size)
    : m_state(state)
    , m_scale(state.scale)
    , m_size(size)
{
}

QSize TaskTipView::preferredSize() const
{
    const int width = m_scale.px(kWidth);
    switch (m_state.mode) {
    case TaskTipMode::Expanded:
        return {width, m_scale.px(m_state.hasDescription ? 190 : 146)};
    case TaskTipMode::ConfirmEnd:
        return {width, m_scale.px(213)};
    case TaskTipMode::Paused:
        return {width + m_scale.px(2 * kShadowMargin), m_scale.px(151)};
    default:
        return {width, m_scale.px(94)};
    }
}

QRect TaskTipView::descriptionRect() const
{
    return {static_cast<int>(m_scale(20)), static_cast<int>(m_scale(77)),
            static_cast<int>(m_size.width() - m_scale(40)), static_cast<int>(m_scale(38))};
}

QRectF TaskTipView::controlRect(TaskTipControl control) const
{
    switch (control) {
    case TopHandle:
        return {(m_size.width() - m_scale(72)) / 2, 0, m_scale(72), m_scale(24)};
    case Expand: {
        const QRectF panel = panelRect();
        const double centerY = m_state.isExpanded() ? panel.top() + m_scale(26) : panel.center().y();
        return {panel.right() - m_scale(13 + 26), centerY - m_scale(13), m_scale(26), m_scale(26)};
    }
    case ManualTakeover:
    case EndTask:
        return actionButtonRect(control);
    case PromptEnd:
    case PromptContinue: {
        const QRectF row = promptCardRect().adjusted(0, m_scale(kPromptTitleHeight), 0, 0);
        const double half = row.width() / 2;
        return control == PromptEnd ? row.adjusted(0, 0, -half, 0) : row.adjusted(half, 0, 0, 0);
    }
    default:
        return {};
    }
}

TaskTipControl TaskTipView::controlAt(QPointF point) const
{
    const bool hasActions = m_state.mode == TaskTipMode::Expanded;
    const std::pair<TaskTipControl, bool> controls[] = {
        {TopHandle, m_state.mode != TaskTipMode::Paused},
        {Expand, !m_state.isPrompt()},
        {PromptEnd, m_state.isPrompt()},
        {PromptContinue, m_state.isPrompt()},
        {ManualTakeover, hasActions},
        {EndTask, hasActions},
    };
    for (const auto& [control, active] : controls) {
        if (active && controlRect(control).contains(point))
            return control;
    }
    return None;
}

void TaskTipView::paint(QPainter& painter, const BlurredBackdrop& backdrop, const QString& text) const
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_state.mode == TaskTipMode::Paused)
        return paintPrompt(painter);

    paintCard(painter, backdrop);
    paintExpandButton(painter);
    if (text.isEmpty())
        return;
    paintText(painter, text);
    if (m_state.mode == TaskTipMode::ConfirmEnd) {
        paintPrompt(painter);
    } else if (m_state.mode == TaskTipMode::Expanded) {
        paintActionButton(painter, ManualTakeover, ":/resources/icon/manual_takeover.png");
        paintActionButton(painter, EndTask, ":/resources/icon/end_task.png");
    }
}

QString TaskTipView::caption(TaskTipControl control)
{
    return control == ManualTakeover ? tr("手动接管") : tr("结束任务");
}

QRectF TaskTipView::panelRect() const
{
    double height = m_scale(50);
    if (m_state.mode == TaskTipMode::ConfirmEnd)
        height = m_size.height() - m_scale(41);
    else if (m_state.isExpanded())
        height = m_scale(m_state.hasDescription ? 148 : 104);
    return {m_scale(12), m_scale(29), std::max(m_size.width() - m_scale(24), 1.0), height};
}

QRectF TaskTipView::actionButtonRect(TaskTipControl control) const
{
    const QFontMetricsF metrics(uiFont(m_scale.px(14), QFont::Medium));
    const double textWidth = std::max(metrics.horizontalAdvance(caption(ManualTakeover)),
                                      metrics.horizontalAdvance(caption(EndTask)));
    const double wanted = std::max(std::ceil(textWidth + m_scale(kIconSize + kIconGap + 32)), m_scale(146));

    const QRectF panel = panelRect();
    const double gap = m_scale(kActionGap);
    const double width = std::min(wanted, std::max((panel.width() - gap) / 2, 1.0));
    const double left = panel.center().x() + (control == EndTask ? gap / 2 : -gap / 2 - width);
    return {left, panel.bottom() - m_scale(56), width, m_scale(36)};
}

QRectF TaskTipView::promptCardRect() const
{
    const bool paused = m_state.mode == TaskTipMode::Paused;
    const double margin = paused ? m_scale(kShadowMargin) : 0;
    return {margin, paused ? margin : m_scale(76), std::max(m_size.width() - 2 * margin, 1.0), m_scale(137)};
}

void TaskTipView::paintCard(QPainter& painter, const BlurredBackdrop& backdrop) const
{
    const double radius = m_scale(kCornerRadius);
    const QRectF card = inset({{}, m_size}, 1);
    painter.save();
    painter.setClipPath(rounded(card, radius));
    backdrop.paint(painter, card);
    painter.fillRect(card, QColor(6, 122, 255, 38));
    painter.restore();
    painter.strokePath(rounded(inset(card, 0.5), radius), QColor(255, 255, 255, 51));

    const QRectF handle((m_size.width() - m_scale(48)) / 2, m_scale(8), m_scale(48), m_scale(4));
    painter.fillPath(rounded(handle, m_scale(2)),
                     m_state.pressed == TopHandle ? QColor(Qt::white) : QColor(221, 221, 221, 242));
    painter.fillPath(rounded(panelRect(), radius), QColor(255, 255, 255, 153));
}

void TaskTipView::paintExpandButton(QPainter& painter) const
{
    const QPointF center = controlRect(Expand).center();
    painter.setPen(QPen(QColor(145, 145, 145), m_scale(1.6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(m_state.pressed == Expand ? QBrush(QColor(112, 112, 112, 46)) : QBrush());
    painter.drawEllipse(center, m_scale(8.5), m_scale(8.5));

    const double down = m_scale(m_state.isExpanded() ? -1 : 1);
    painter.drawPolyline(QPolygonF{center + QPointF(m_scale(-4), -2 * down), center + QPointF(0, 2.5 * down),
                                   center + QPointF(m_scale(4), -2 * down)});
}

void TaskTipView::paintText(QPainter& painter, const QString& text) const
{
    const QRectF area = panelRect().adjusted(m_scale(16), 0, m_scale(-58), 0);
    const double height = m_scale(20);
    const double top = m_state.isExpanded() ? area.top() + m_scale(16) : area.center().y() - height / 2;

    painter.setFont(uiFont(m_scale.px(16), QFont::Medium));
    const QFontMetricsF metrics(painter.font());
    const QString line = metrics.elidedText(text, Qt::ElideRight, area.width());
    QLinearGradient gradient(area.left(), 0, area.left() + metrics.horizontalAdvance(line), 0);
    gradient.setStops({{0, QColor(0xE3, 0x49, 0xDC)}, {1, kAccent}});
    painter.setPen(QPen(gradient, 1));
    painter.drawText(QRectF(area.left(), top, area.width(), height),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, line);
}

void TaskTipView::paintActionButton(QPainter& painter, TaskTipControl control, const QString& iconPath) const
{
    const QRectF button = controlRect(control);
    painter.setPen(Qt::white);
    painter.setBrush(m_state.pressed == control ? QColor(0xE2, 0xE2, 0xE2) : kHairline);
    painter.drawPath(rounded(button, button.height() / 2));

    painter.setFont(uiFont(m_scale.px(14), QFont::Medium));
    const double iconSize = m_scale(kIconSize);
    const double textOffset = iconSize + m_scale(kIconGap);
    const double textWidth = QFontMetricsF(painter.font()).horizontalAdvance(caption(control));
    const double left = button.center().x() - (textOffset + textWidth) / 2;
    QIcon(iconPath).paint(&painter,
                          QRectF(left, button.center().y() - iconSize / 2, iconSize, iconSize).toRect());
    painter.setPen(QColor(35, 35, 35));
    painter.drawText(button.adjusted(left + textOffset - button.left(), 0, 0, 0), Qt::AlignVCenter,
                     caption(control));
}

void TaskTipView::paintPromptShadow(QPainter& painter) const
{
    struct Shadow {
        double reachUp, reachDown; // beyond the card
        double firstSpread, spreadStep, topDrop, shift, bottomShare;
        QList<int> alphas; // from the innermost layer
    };
    static const Shadow kAlone{8, 6, 0.7, 1.0, 0.4, 0.8, 0.22, {3, 1}};
    static const Shadow kOnCard{0, -18, 1.2, 1.4, 1.0, 1.5, 0.45, {5, 4, 3, 2}};
    const Shadow& shadow = m_state.mode == TaskTipMode::Paused ? kAlone : kOnCard;

    const QRectF card = promptCardRect();
    const double margin = m_scale(kShadowMargin);
    painter.save();
    painter.setClipRect(card.adjusted(-margin, m_scale(-shadow.reachUp), margin, m_scale(shadow.reachDown)));
    double spread = m_scale(shadow.firstSpread);
    for (const int alpha : shadow.alphas) {
        const QRectF layer
            = card.adjusted(-spread, m_scale(shadow.topDrop), spread, spread * shadow.bottomShare)
                  .translated(0, m_scale(shadow.shift));
        painter.fillPath(rounded(layer, m_scale(14) + spread), QColor(0, 0, 0, alpha));
        spread += m_scale(shadow.spreadStep);
    }
    painter.restore();
}

void TaskTipView::paintPrompt(QPainter& painter) const
{
    paintPromptShadow(painter);
    const QRectF card = promptCardRect();
    const QPainterPath outline = rounded(inset(card, 0.5), m_scale(kCornerRadius));
    const QRectF left = controlRect(PromptEnd);
    const QRectF right = controlRect(PromptContinue);
    painter.setPen(kHairline);
    painter.setBrush(Qt::white);
    painter.drawPath(outline);

    painter.setClipPath(outline);
    if (m_state.pressed == PromptEnd || m_state.pressed == PromptContinue)
        painter.fillRect(controlRect(m_state.pressed), QColor(245, 245, 245));
    painter.drawLine(left.topLeft(), right.topRight());
    painter.drawLine(right.topLeft(), right.bottomLeft());

    const QRectF title(card.left() + m_scale(24), card.top(), card.width() - m_scale(48),
                       m_scale(kPromptTitleHeight));
    drawCentered(painter, title, tr("任务正在执行中，是否结束？"), uiFont(m_scale.px(18), QFont::DemiBold),
                 QColor(0x22, 0x22, 0x22));
    const QFont buttonFont = uiFont(m_scale.px(16), QFont::Medium);
    drawCentered(painter, left, tr("结束"), buttonFont, QColor(0xFF, 0x38, 0x29));
    drawCentered(painter, right, tr("继续任务"), buttonFont, kAccent);
}

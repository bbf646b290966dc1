#include "agent/task_takeover_tip.h"

#include "agent/overlay_window.h"
#include "ui/common/styling.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMoveMs = 180;

// Lengths are those at scale 1.
constexpr QSize kPromptSize(433, 48);
constexpr QSize kBarSize(89, 24);
constexpr double kThinBarHeight = 12;
constexpr double kTextPadding = 20;
constexpr double kLeftMargin = 14;
constexpr double kRightMargin = 10;
constexpr double kGap = 8;
constexpr double kButtonHeight = 30;
constexpr double kLeastReadableHeight = 31.2;

/// What one place says before and after the user has taken over. It is as wide as the wider needs.
struct Wording {
    const char* before;
    const char* after;

    QString text(bool takenOver) const { return TarnVaneTaskTakeoverTip::tr(takenOver ? after : before); }
    double width(const QFont& font) const
    {
        const QFontMetricsF metrics(font);
        return std::max(metrics.horizontalAdvance(text(false)), metrics.horizontalAdvance(text(true)));
    }
};

constexpr Wording kBar{QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "任务执行中"),
                       QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "用户接管中")};
constexpr Wording kQuestion{QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "是否手动接管任务"),
                            QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "是否恢复任务")};
constexpr Wording kLeftButton{QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "接管"),
                              QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "恢复")};
constexpr Wording kRightButton{QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "继续任务"),
                               QT_TRANSLATE_NOOP("TarnVaneTaskTakeoverTip", "终止任务")};

} // namespace

TarnVaneTaskTakeoverTip::TarnVaneTaskTakeoverTip(QWidget* parent)
    : QLabel(parent)
    , m_animation(this, "geometry")
{
    makeOverlayWindow(this, "tarnVaneTaskTakeoverTip");
    m_animation.setDuration(kMoveMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QPropertyAnimation::finished, this, &TarnVaneTaskTakeoverTip::applyFixedSize);
    applyFixedSize();
}

void TarnVaneTaskTakeoverTip::showResumePrompt(const QRect& target, bool animate)
{
    enter(Stage::TakenOver, false, target, animate);
}

void TarnVaneTaskTakeoverTip::showTaskRunningBar(const QRect& target, bool animate)
{
    enter(Stage::TaskRunning, true, target, animate);
}

void TarnVaneTaskTakeoverTip::showUserTakeoverBar(const QRect& target, bool animate)
{
    enter(Stage::TakenOver, true, target, animate);
}

void TarnVaneTaskTakeoverTip::setCollapsedState(bool collapse, const QRect& target, bool animate)
{
    if (m_stage == Stage::TaskRunning)
        return;
    if (!collapse) {
        enter(Stage::Asking, false, target, animate);
    } else if (isTakeoverActive()) {
        m_textVisible = false;
        applyLayout(true, target, animate);
    } else {
        applyLayout(false, {}, false);
    }
}

void TarnVaneTaskTakeoverTip::setTakeoverActive(bool on)
{
    const Stage stage = on ? Stage::TakenOver : Stage::Asking;
    if (std::exchange(m_stage, stage) == stage)
        return;
    m_animation.stop();
    m_pressed = Part::None;
    if (!on) {
        m_barShown = false;
        m_textVisible = true;
    }
    applyFixedSize();
}

void TarnVaneTaskTakeoverTip::setTextVisible(bool visible)
{
    if (m_stage != Stage::TaskRunning && std::exchange(m_textVisible, visible) != visible)
        applyFixedSize();
}

void TarnVaneTaskTakeoverTip::setUiScale(double scale)
{
    if (!m_scale.set(scale))
        return;
    applyFixedSize();
    emit sigPreferredSizeChanged();
}

void TarnVaneTaskTakeoverTip::setMaximumTipWidth(int width)
{
    m_maximumTipWidth = std::max(width, 1);
    applyFixedSize();
}

QSize TarnVaneTaskTakeoverTip::preferredSize(bool bar) const
{
    const QSize least = bar ? kBarSize : kPromptSize;
    double height = least.height();
    double contents = 0;
    if (!bar) {
        contents = m_scale(kLeftMargin + 2 * kGap + kRightMargin) + kQuestion.width(questionFont())
                   + buttonWidth(Part::LeftButton) + buttonWidth(Part::RightButton);
    } else if (m_textVisible) {
        contents = m_scale(kTextPadding) + kBar.width(barFont());
    } else {
        height = kThinBarHeight;
    }
    const int width = std::max(static_cast<int>(std::ceil(contents)), m_scale.px(least.width()));
    return {std::min(width, m_maximumTipWidth), m_scale.px(height)};
}

QRectF TarnVaneTaskTakeoverTip::partRect(Part part) const
{
    if (part != Part::LeftButton && part != Part::RightButton)
        return rect();
    const double right = part == Part::RightButton ? width() - m_scale(kRightMargin)
                                                   : partRect(Part::RightButton).left() - m_scale(kGap);
    const QSizeF size(buttonWidth(part), m_scale(kButtonHeight));
    return {QPointF(right - size.width(), (height() - size.height()) / 2), size};
}

void TarnVaneTaskTakeoverTip::mousePressEvent(QMouseEvent* event)
{
    const Part part = partAt(event->position());
    if (event->button() != Qt::LeftButton || part == Part::None)
        return QLabel::mousePressEvent(event);
    m_pressed = part;
    update();
}

void TarnVaneTaskTakeoverTip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed == Part::None)
        return QLabel::mouseReleaseEvent(event);
    const Part pressed = std::exchange(m_pressed, Part::None);
    update();
    if (partAt(event->position()) == pressed)
        onClicked(pressed);
}

void TarnVaneTaskTakeoverTip::paintEvent(QPaintEvent*)
{
    const bool thin = m_barShown && !m_textVisible;
    const double radius = m_scale(thin ? 6 : m_barShown ? 12 : 22);
    QPainterPath shape;
    shape.addRoundedRect(thin ? QRectF(rect()) : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius,
                         radius);

    // As a brush, since a clipping path would leave the outline jagged.
    QImage background = artwork(":/resources/icon/tarnvane_task_takeover.png", kPromptSize)
                            .toImage()
                            .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    background.setDevicePixelRatio(1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, background);

    if (m_barShown && m_textVisible) {
        painter.setFont(barFont());
        painter.setPen(QColor(0x23, 0x72, 0xCC));
        painter.drawText(rect(), Qt::AlignCenter, kBar.text(isTakeoverActive()));
    } else if (!m_barShown && height() >= m_scale.px(kLeastReadableHeight)) {
        paintPrompt(painter);
    }
}

void TarnVaneTaskTakeoverTip::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    applyFixedSize();
    emit sigPreferredSizeChanged();
}

void TarnVaneTaskTakeoverTip::enter(Stage stage, bool bar, const QRect& target, bool animate)
{
    m_stage = stage;
    m_textVisible = true;
    applyLayout(bar, target, animate);
}

void TarnVaneTaskTakeoverTip::applyLayout(bool bar, const QRect& target, bool animate)
{
    const QRect goal = target.isValid() ? target : QRect(pos(), preferredSize(bar));
    const bool sameLayout = std::exchange(m_barShown, bar) == bar;
    update();
    if (sameLayout && isAnimating()) {
        m_animation.setEndValue(goal);
        return;
    }

    m_animation.stop();
    if (!sameLayout)
        m_pressed = Part::None;
    if (animate && isVisible() && goal != geometry()) {
        setMinimumSize(1, 1);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_animation.setStartValue(geometry());
        m_animation.setEndValue(goal);
        m_animation.start();
    } else {
        applyFixedSize();
        setGeometry(goal);
    }
}

void TarnVaneTaskTakeoverTip::applyFixedSize()
{
    if (!isAnimating()) // its end comes here again
        setFixedSize(preferredSize(m_barShown));
    update();
}

bool TarnVaneTaskTakeoverTip::isAnimating() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

TarnVaneTaskTakeoverTip::Part TarnVaneTaskTakeoverTip::partAt(QPointF point) const
{
    for (const Part part : {Part::Bar, Part::LeftButton, Part::RightButton}) {
        if ((part == Part::Bar) == m_barShown && partRect(part).contains(point))
            return part;
    }
    return Part::None;
}

void TarnVaneTaskTakeoverTip::onClicked(Part part)
{
    if (m_stage == Stage::TaskRunning) {
        emit sigTaskRunningBarClicked();
    } else if (part == Part::Bar) {
        emit sigTakeoverBarClicked(m_textVisible);
    } else if (isTakeoverActive() && part == Part::LeftButton) {
        emit sigRestoreClicked();
    } else if (isTakeoverActive()) {
        emit sigTerminateTaskClicked();
    } else if (part == Part::LeftButton) {
        setTakeoverActive(true);
        emit sigTakeoverClicked();
    } else {
        emit sigContinueTaskClicked();
    }
}

void TarnVaneTaskTakeoverTip::paintPrompt(QPainter& painter) const
{
    const bool takenOver = isTakeoverActive();
    const QRectF question(m_scale(kLeftMargin), 0,
                          partRect(Part::LeftButton).left() - m_scale(kLeftMargin + kGap), height());
    painter.setFont(questionFont());
    painter.setPen(QColor(0x12, 0x76, 0xE4));
    painter.drawText(question, Qt::AlignVCenter,
                     QFontMetricsF(questionFont())
                         .elidedText(kQuestion.text(takenOver), Qt::ElideRight, question.width()));

    painter.setFont(buttonFont());
    for (const auto& [part, wording] :
         {std::pair(Part::LeftButton, kLeftButton), std::pair(Part::RightButton, kRightButton)}) {
        const QRectF button = partRect(part);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, m_pressed == part ? 190 : 153));
        painter.drawRoundedRect(button, m_scale(16), m_scale(16));
        painter.setPen(QColor(0x1F, 0x29, 0x37));
        painter.drawText(button, Qt::AlignCenter, wording.text(takenOver));
    }
}

double TarnVaneTaskTakeoverTip::buttonWidth(Part button) const
{
    const bool left = button == Part::LeftButton;
    const double text = (left ? kLeftButton : kRightButton).width(buttonFont());
    return std::max(std::ceil(m_scale(kTextPadding) + text), m_scale(left ? 48 : 72));
}

QFont TarnVaneTaskTakeoverTip::barFont() const
{
    return uiFont(m_scale.px(12), QFont::Medium);
}

QFont TarnVaneTaskTakeoverTip::questionFont() const
{
    return uiFont(m_scale.px(14), QFont::Bold);
}

QFont TarnVaneTaskTakeoverTip::buttonFont() const
{
    return uiFont(m_scale.px(13));
}

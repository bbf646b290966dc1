#include "agent/chat_task_tip.h"

#include "agent/overlay_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>

namespace {

constexpr int kResizeMs = 180;

} // namespace

TarnVaneChatTaskTip::TarnVaneChatTaskTip(QWidget* parent)
    : QLabel(parent)
    , m_descriptionView(new QTextEdit(this))
{
    makeOverlayWindow(this, "tarnVaneChatTaskTip");
    setTextFormat(Qt::PlainText);
    m_descriptionView->setObjectName("tarnVaneTaskDescription");
    m_descriptionView->setReadOnly(true);
    m_descriptionView->setAcceptRichText(false);
    m_descriptionView->setFrameShape(QFrame::NoFrame);
    m_descriptionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_heightAnimation.setDuration(kResizeMs);
    m_heightAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& height) {
        if (m_heightAnimation.state() != QAbstractAnimation::Running)
            return; // its ends are being set
        setFixedHeight(height.toInt());
        emit sigTaskTipGeometryChanged();
    });
    showAutomationText();
    setDisplayMode(TaskTipMode::Collapsed, false);
}

void TarnVaneChatTaskTip::showAutomationRunning()
{
    showAutomationText();
    setDisplayMode(TaskTipMode::Collapsed, true);
    show();
    raise();
}

void TarnVaneChatTaskTip::showExpanded()
{
    setDisplayMode(TaskTipMode::Expanded, true);
    show();
    raise();
}

void TarnVaneChatTaskTip::showPausedPrompt()
{
    setDisplayMode(TaskTipMode::Paused, false);
}

void TarnVaneChatTaskTip::setTipText(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        setDisplayMode(TaskTipMode::Collapsed, false);
        hide();
        return;
    }
    m_showsAutomationText = false;
    setText(text);
}

void TarnVaneChatTaskTip::setTaskDescription(const QString& text)
{
    m_descriptionView->setPlainText(text.trimmed());
    m_state.hasDescription = !text.trimmed().isEmpty();
    if (!isPromptMode())
        setDisplayMode(m_state.hasDescription && !m_userCollapsed ? TaskTipMode::Expanded : m_state.mode,
                       true);
}

void TarnVaneChatTaskTip::resetTask()
{
    m_descriptionView->clear();
    m_state.hasDescription = false;
    m_userCollapsed = false;
    setDisplayMode(TaskTipMode::Collapsed, false);
    m_state.pressed = TaskTipControl::None;
    hide();
}

int TarnVaneChatTaskTip::pausedBottomOffset() const
{
    return m_state.mode == TaskTipMode::Paused ? m_state.scale.px(6) : 0;
}

void TarnVaneChatTaskTip::setUiScale(double scale)
{
    if (!m_state.scale.set(scale))
        return;
    m_descriptionView->setStyleSheet(QString("QTextEdit { font-size: %1px; }").arg(m_state.scale.px(13)));
    setDisplayMode(m_state.mode, false);
}

void TarnVaneChatTaskTip::setMaximumTipWidth(int width)
{
    m_maximumTipWidth = std::max(width, 1);
    setFixedWidth(modeSize().width());
}

void TarnVaneChatTaskTip::mousePressEvent(QMouseEvent* event)
{
    const TaskTipControl control = view().controlAt(event->position());
    if (event->button() != Qt::LeftButton || control == TaskTipControl::None)
        return QLabel::mousePressEvent(event);
    m_state.pressed = control;
    update();
}

void TarnVaneChatTaskTip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_state.pressed == TaskTipControl::None)
        return QLabel::mouseReleaseEvent(event);
    const TaskTipControl pressed = std::exchange(m_state.pressed, TaskTipControl::None);
    update();
    if (view().controlAt(event->position()) == pressed)
        onClicked(pressed);
}

void TarnVaneChatTaskTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    view().paint(painter, m_backdrop, text());
}

void TarnVaneChatTaskTip::resizeEvent(QResizeEvent*)
{
    layOutDescription();
}

void TarnVaneChatTaskTip::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_showsAutomationText)
        showAutomationText();
}

QSize TarnVaneChatTaskTip::modeSize() const
{
    return view().preferredSize().boundedTo({m_maximumTipWidth, QWIDGETSIZE_MAX});
}

void TarnVaneChatTaskTip::setDisplayMode(TaskTipMode mode, bool animate)
{
    m_state.mode = mode;
    const QSize target = modeSize();
    const bool resizes = target != size();

    m_heightAnimation.stop(); // even at the right height, it may be on its way to another
    setFixedWidth(target.width());
    if (animate && target.height() != height()) {
        m_heightAnimation.setStartValue(height());
        m_heightAnimation.setEndValue(target.height());
        m_heightAnimation.start();
    } else {
        setFixedHeight(target.height());
    }
    layOutDescription();
    update();
    if (resizes && animate)
        emit sigTaskTipGeometryChanged();
}

void TarnVaneChatTaskTip::layOutDescription()
{
    m_descriptionView->setGeometry(view().descriptionRect());
    m_descriptionView->setVisible(m_state.mode == TaskTipMode::Expanded && m_state.hasDescription);
}

void TarnVaneChatTaskTip::showAutomationText()
{
    m_showsAutomationText = true;
    setText(tr("正在使用TarnVane自动化"));
}

void TarnVaneChatTaskTip::onClicked(TaskTipControl control)
{
    switch (control) {
    case TaskTipControl::TopHandle:
        emit sigTopHandleClicked();
        break;
    case TaskTipControl::Expand:
        m_userCollapsed = isExpanded();
        setDisplayMode(m_userCollapsed ? TaskTipMode::Collapsed : TaskTipMode::Expanded, true);
        emit sigExpandButtonClicked(isExpanded());
        break;
    case TaskTipControl::ManualTakeover:
        emit sigManualTakeoverClicked();
        break;
    case TaskTipControl::EndTask:
        setDisplayMode(TaskTipMode::ConfirmEnd, true);
        break;
    case TaskTipControl::PromptEnd:
        resetTask();
        emit sigEndTaskClicked();
        break;
    case TaskTipControl::PromptContinue:
        if (m_state.mode == TaskTipMode::Paused) {
            hide();
            emit sigContinueTaskFromConfirmClicked();
        } else {
            setDisplayMode(TaskTipMode::Expanded, true);
        }
        break;
    case TaskTipControl::None:
        break;
    }
}

#include "agent/chat_title_bar.h"

#include "ui/common/styling.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kHeight = 32;
constexpr int kSpacing = 6;
constexpr QSize kWindowButtonSize(20, 20);
constexpr QSize kWindowIconSize(16, 16);
constexpr QRect kAnimationRect(4, 2, 24, 24);
constexpr QSize kMinimumDetachedBody(360, 240);

QIcon icon(const QString& name)
{
    return QIcon(":/resources/icon/" + name + ".png");
}

/// As high as `area`, and as wide as keeps the shape without passing its right edge.
QRect maximizedGeometry(const QRect& normal, const QRect& area)
{
    const int x = std::max(area.left(), std::min(area.right(), normal.left()));
    const int inShape
        = qRound(static_cast<double>(normal.width()) * area.height() / std::max(normal.height(), 1));
    return {x, area.top(), std::max(1, std::min(area.right() + 1 - x, inShape)), area.height()};
}

} // namespace

TarnVaneChatTitleBar::TarnVaneChatTitleBar(QWidget* parent)
    : QLabel(parent)
    , m_taskStatusButton(new QPushButton(this))
{
    setObjectName("tarnVaneChatTitleBar");
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    m_taskStatusButton->setObjectName("tarnVaneChatTaskStatusButton");
    m_taskStatusButton->setFixedSize(kHeight, kHeight);
    m_taskStatusButton->setIconSize(m_taskStatusButton->size());
    m_taskStatusButton->setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(kSpacing);
    row->addWidget(m_taskStatusButton);
    row->addStretch();
    row->addLayout(createStatusLabels());
    row->addStretch();
    m_detachButton = addWindowButton("chatDetachButton", "separate_window");
    m_maximizeButton = addWindowButton("chatMaximizeButton", "os_control/osmax");
    m_minimizeButton = addWindowButton("chatMinimizeButton", "os_control/osmini");
    m_closeButton = addWindowButton("chatCloseButton", "os_control/osclose");
    m_maximizeButton->hide();
    m_minimizeButton->hide();

    setTaskRunning(false);
    setGatewayConnected(false);
    loadTaskAnimation();

    connect(m_taskStatusButton, &QPushButton::clicked, this, [this] {
        if (m_dragEnabled)
            emit sigTaskStatusButtonClicked();
    });
    connect(m_detachButton, &QPushButton::clicked, this, [this] { setDragEnabled(true); });
    connect(m_maximizeButton, &QPushButton::clicked, this, &TarnVaneChatTitleBar::toggleMaximized);
    connect(m_minimizeButton, &QPushButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_closeButton, &QPushButton::clicked, this, &TarnVaneChatTitleBar::sigCloseButtonClicked);
}

void TarnVaneChatTitleBar::setDragEnabled(bool enabled)
{
    const bool changed = std::exchange(m_dragEnabled, enabled) != enabled;
    if (enabled) {
        if (changed)
            m_dockedLimits = {window()->minimumSize(), window()->maximumSize()};
        applyDetachedLimits();
    } else {
        if (changed)
            m_dragOffset.reset();
        if (m_normalGeometry)
            toggleMaximized();
        if (const auto limits = std::exchange(m_dockedLimits, std::nullopt)) {
            window()->setMinimumSize(limits->minimum);
            window()->setMaximumSize(limits->maximum);
        }
    }
    m_detachButton->setVisible(!enabled);
    m_maximizeButton->setVisible(enabled);
    m_minimizeButton->setVisible(enabled);
    if (changed)
        emit sigDragEnabledChanged(enabled);
}

void TarnVaneChatTitleBar::setGatewayConnected(bool connected)
{
    m_gatewayConnected = connected;
    setStyleProperty(m_gatewayDot, "connected", connected);
    retranslateUi();
}

void TarnVaneChatTitleBar::setCreditText(const QString& text)
{
    m_creditValue->setText(text);
}

void TarnVaneChatTitleBar::setTaskRunning(bool running)
{
    if (running && m_taskAnimation) {
        m_taskAnimation->start();
    } else if (running) {
        qWarning() << "task working animation is unavailable.";
    } else {
        if (m_taskAnimation)
            m_taskAnimation->stop();
        m_taskStatusButton->setIcon(icon("task_statu"));
    }
}

void TarnVaneChatTitleBar::retranslateUi()
{
    m_gatewayText->setText(m_gatewayConnected ? tr("网关已连接") : tr("网关未连接"));
    m_creditCaption->setText(tr("积分："));
    m_detachButton->setToolTip(tr("分离"));
    m_maximizeButton->setToolTip(m_normalGeometry ? tr("还原") : tr("最大化"));
    m_minimizeButton->setToolTip(tr("最小化"));
    m_closeButton->setToolTip(tr("关闭"));
    fitGatewayText();
}

bool TarnVaneChatTitleBar::event(QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        fitGatewayText();
    return QLabel::event(event);
}

void TarnVaneChatTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    const QPoint cursor = event->globalPosition().toPoint();
    m_dragOffset = cursor - window()->frameGeometry().topLeft();
    if (m_dragEnabled)
        emit sigDragStarted();
    else
        emit sigFollowHostDragStarted(cursor);
}

void TarnVaneChatTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragOffset)
        return QLabel::mouseReleaseEvent(event);
    m_dragOffset.reset();
    if (m_dragEnabled)
        emit sigDragFinished();
    else
        emit sigFollowHostDragFinished();
}

void TarnVaneChatTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton) || !m_dragOffset)
        return QLabel::mouseMoveEvent(event);
    const QPoint cursor = event->globalPosition().toPoint();
    if (m_dragEnabled)
        moveWindowTo(cursor);
    else
        emit sigFollowHostDragMoved(cursor);
}

void TarnVaneChatTitleBar::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

QLayout* TarnVaneChatTitleBar::createStatusLabels()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(kSpacing);
    const auto addLabel = [this, row](const QString& text, const char* objectName = "tarnVaneChatLabel") {
        auto* label = new QLabel(text, this);
        label->setObjectName(objectName);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
        return label;
    };
    m_gatewayDot = addLabel("●", "tarnVaneChatStatusLabel");
    m_gatewayText = addLabel({});
    addLabel("|");
    m_creditCaption = addLabel({});
    m_creditValue = addLabel("0");
    return row;
}

QPushButton* TarnVaneChatTitleBar::addWindowButton(const QString& objectName, const QString& iconName)
{
    QPushButton* button = makeButton(this, objectName, "function");
    button->setFixedSize(kWindowButtonSize);
    button->setIconSize(kWindowIconSize);
    button->setIcon(icon(iconName));
    layout()->addWidget(button);
    return button;
}

/// In a bar too narrow for the words, the coloured dot says the same.
void TarnVaneChatTitleBar::fitGatewayText()
{
    const int missing = m_gatewayText->isHidden() ? m_gatewayText->sizeHint().width() + kSpacing : 0;
    m_gatewayText->setHidden(layout()->sizeHint().width() + missing > width());
}

void TarnVaneChatTitleBar::loadTaskAnimation()
{
    auto animation = std::make_unique<QMovie>(":/resources/icon/task_working.gif", QByteArray(), this);
    if (!animation->isValid()) {
        qWarning() << "failed to load task_working.gif, animation disabled.";
        return;
    }
    m_taskAnimation = animation.release();
    connect(m_taskAnimation, &QMovie::frameChanged, this, &TarnVaneChatTitleBar::showAnimationFrame);
}

void TarnVaneChatTitleBar::showAnimationFrame()
{
    const QPixmap frame = m_taskAnimation->currentPixmap();
    if (frame.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(m_taskStatusButton->iconSize() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter(&picture).drawPixmap(
        kAnimationRect,
        frame.scaled(kAnimationRect.size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_taskStatusButton->setIcon(picture);
}

void TarnVaneChatTitleBar::applyDetachedLimits()
{
    const QSize size = window()->size();
    QSize minimum = size.boundedTo(kMinimumDetachedBody + QSize(0, kHeight));
    if (const QScreen* screen = window()->screen())
        minimum = minimum.boundedTo(screen->availableSize());
    window()->setMinimumSize(minimum.expandedTo({1, kHeight}));
    window()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window()->resize(size);
}

void TarnVaneChatTitleBar::toggleMaximized()
{
    if (const auto normal = m_normalGeometry) {
        setNormalGeometry(std::nullopt);
        window()->setGeometry(*normal);
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = window()->screen();
    if (!screen) {
        qWarning() << "cannot get cursor Screen";
        return;
    }
    setNormalGeometry(window()->geometry());
    window()->setGeometry(maximizedGeometry(*m_normalGeometry, screen->availableGeometry()));
}

void TarnVaneChatTitleBar::setNormalGeometry(std::optional<QRect> geometry)
{
    m_normalGeometry = geometry;
    m_maximizeButton->setIcon(icon(geometry ? "os_control/osmin" : "os_control/osmax"));
    retranslateUi();
}

void TarnVaneChatTitleBar::moveWindowTo(QPoint cursor)
{
    if (m_normalGeometry)
        setNormalGeometry(std::nullopt); // it keeps its present size
    window()->move(cursor - *m_dragOffset);
    emit sigDragMoved();
}

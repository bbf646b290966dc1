#include "ui/common/frameless.h"

#include "platform/desktop/foreground.h"
#include "platform/desktop/placed_frame.h"
#include "ui/common/window_cutout.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace {

constexpr qreal kOutlineWidth = 0.4;
constexpr int kShadowMargin = 5;
constexpr int kShadowAlpha = 80;
constexpr auto kPlacementCheckInterval = std::chrono::milliseconds(100);
constexpr int kPlacementChecks = 30; // then the window manager is taken to have placed the dialog

class WindowDragger : public QObject {
public:
    explicit WindowDragger(QWidget* handle)
        : QObject(handle)
        , m_handle(handle)
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return grab(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return drag(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_offset.reset();
            return false;
        default:
            return false;
        }
    }

private:
    bool grab(QMouseEvent* event)
    {
        // A popup is shown presses beside it too, which close it.
        if (event->button() != Qt::LeftButton || !m_handle->rect().contains(event->position().toPoint()))
            return false;
        // From the local position: Qt may not know yet where the window manager has put the window.
        m_offset = m_handle->mapTo(m_handle->window(), event->position().toPoint());
        event->accept();
        return true;
    }

    bool drag(QMouseEvent* event)
    {
        // A child that took the press may still pass its moves on; those are no drag.
        if (!m_offset || !event->buttons().testFlag(Qt::LeftButton))
            return false;
        m_handle->window()->move(event->globalPosition().toPoint() - *m_offset);
        event->accept();
        return true;
    }

    QWidget* m_handle;
    std::optional<QPoint> m_offset;
};

/// Qt can lose where the window manager has put a window without a frame: the window manager may move it
/// from the screen's corner without a word. Qt places a popup at the pointer, which it knows, or at a widget
/// of its owner, by where it believes the owner to be. A press from the window system shows where the window
/// is, so Qt is told before the press opens a popup of either kind; a popup that opens otherwise, as by a
/// key, is moved by Qt's error before it appears.
class PopupPlacement : public QObject {
public:
    static void watch()
    {
        static PopupPlacement* const placement = new PopupPlacement(qApp);
        Q_UNUSED(placement);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees every event of every object, some of them not quite objects yet or any longer, as
        // the browser engine's: only the two events that concern it say anything about their receiver.
        const bool press = event->type() == QEvent::MouseButtonPress && event->spontaneous();
        if ((!press && event->type() != QEvent::Show) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (press)
            learnFromPress(*widget, *static_cast<QMouseEvent*>(event));
        else if (widget->windowType() == Qt::Popup)
            placePopup(widget);
        return false;
    }

private:
    static bool isFramelessOwner(const QWidget* window)
    {
        return window && window->windowType() != Qt::Popup
               && window->windowFlags().testFlag(Qt::FramelessWindowHint);
    }

    static void learnFromPress(QWidget& widget, const QMouseEvent& press)
    {
        QWidget* window = widget.window();
        const QWindow* native = window->windowHandle();
        if (!isFramelessOwner(window) || !native)
            return;
        const QPointF origin = press.globalPosition() - widget.mapTo(window, press.position());
        if (origin.toPoint() != native->position())
            platform::learnWindowPosition(window);
    }

    static void placePopup(QWidget* popup)
    {
        QWidget* owner = popup->parentWidget() ? popup->parentWidget()->window() : nullptr;
        if (isFramelessOwner(owner))
            popup->move(popup->pos() + platform::learnWindowPosition(owner));
    }

    explicit PopupPlacement(QObject* application)
        : QObject(application)
    {
        application->installEventFilter(this);
    }
};

} // namespace

void makeFrameless(QWidget* window, Qt::WindowFlags type)
{
    window->setWindowFlags(type | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    new WindowCutout(window);
    PopupPlacement::watch();
}

void makeDraggable(QWidget* handle)
{
    new WindowDragger(handle);
}

void paintCard(QWidget* widget, const CardStyle& style)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, kOutlineWidth));
    painter.setBrush(style.fill);
    painter.drawRoundedRect(QRectF(widget->rect()) - (QMarginsF() + style.inset), style.radius, style.radius);
}

void addDropShadow(QWidget* widget, qreal blurRadius)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blurRadius);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, kShadowAlpha));
    widget->setGraphicsEffect(shadow);
}

FramelessDialog::FramelessDialog(QWidget* parent)
    : QDialog(parent)
{
    makeFrameless(this, Qt::Dialog);
    makeDraggable(this);
}

void FramelessDialog::takeTitleFrom(QLabel* label)
{
    m_titleLabel = label;
    label->installEventFilter(this);
    setWindowTitle(label->text());
}

bool FramelessDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever changed the text, the label paints it next.
    if (watched == m_titleLabel && event->type() == QEvent::Paint)
        followTitleLabel();
    return QDialog::eventFilter(watched, event);
}

void FramelessDialog::showEvent(QShowEvent* event)
{
    followTitleLabel();
    if (m_placementCheck) {
        m_placementChecks = 0;
        m_placementCheck->start();
    }
    QDialog::showEvent(event);
}

void FramelessDialog::allowNarrowing(int narrowest)
{
    m_narrowest = narrowest;
    if (m_placementCheck)
        return;
    m_placementCheck = new QTimer(this);
    m_placementCheck->setInterval(kPlacementCheckInterval);
    connect(m_placementCheck, &QTimer::timeout, this, [this] {
        if (++m_placementChecks >= kPlacementChecks || !isVisible())
            m_placementCheck->stop();
        fitWhereItLies();
    });
}

void FramelessDialog::fitWhereItLies()
{
    // A window manager may put a frame, seen or not, around the dialog, and the frame where the dialog
    // reaches past the screen, and not move it after as asked.
    const std::optional<platform::PlacedFrame> placed = platform::placedFrame(*this);
    const QScreen* screen = placed ? QGuiApplication::screenAt(placed->frame.center()) : nullptr;
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int margins = placed->frame.width() - placed->window.width();
    const int room = area.right() + 1 - std::max(placed->frame.left(), area.left()) - margins;
    if (margins >= 0 && room < width())
        setFixedWidth(std::max(m_narrowest, room));
}

void FramelessDialog::followTitleLabel()
{
    if (m_titleLabel && windowTitle() != m_titleLabel->text())
        setWindowTitle(m_titleLabel->text());
}

void FramelessDialog::setCard(const CardStyle& style)
{
    m_card = style;
    update();
}

QFrame* FramelessDialog::addDialogFrame(QSize dialogSize)
{
    setFixedSize(dialogSize);
    auto* frame = new QFrame(this);
    frame->setObjectName("frame");
    frame->setProperty("type", "dialogFrame");
    frame->setGeometry(rect() - (QMargins() + kShadowMargin));
    addDropShadow(frame);
    return frame;
}

void FramelessDialog::paintEvent(QPaintEvent*)
{
    if (m_card)
        paintCard(this, *m_card);
}

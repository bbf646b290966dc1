// Full screen, the sidebar's popups and the way back, by real keys and pointer on each desktop that the
// program meets: window managers that frame windows themselves and compositors whose Xwayland places them
// unseen by Qt. Where the window lies is read from the X server, never taken from Qt.

#include "core/app_signals.h"
#include "media/video_render_player_widget.h"
#include "platform/desktop/device_pixels.h"
#include "platform/desktop/foreground.h"
#include "platform/desktop/placed_frame.h"
#include "support/desktop.h"
#include "support/run.h"
#include "support/wait.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_tool_tip.h"
#include "ui/device_window/media_menu_widget.h"
#include "ui/device_window/rotate_widget.h"
#include "ui/device_window/share_switch.h"
#include "ui/device_window/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <functional>

namespace {

using testing::ElementsAre;

/// What the screen shows, in device pixels: on weston the display that shows weston's output. On a desktop
/// whose screen holds no picture, what `window` shows, where it lies on an otherwise black screen (its own
/// native child windows with it, but no other window); null without one.
QImage shownScreen(const QWidget* window = nullptr)
{
    if (const QByteArray seat = qgetenv("TARNIX_SANDBOX_SEAT_DISPLAY"); !seat.isEmpty())
        return QImage::fromData(run("import", {"-display", seat, "-window", "root", "png:-"}).output);
    if (!isRootless())
        return grabScreen();
    if (!window)
        return {};
    const QRect area = areaOnServer(*window);
    const QImage shown = grabWindowArea(QString::number(window->winId()), area);
    if (shown.isNull())
        return {};
    QImage screen(platform::toDevicePixels(window->screen()->geometry()).size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter(&screen).drawImage(area.topLeft(), shown);
    return screen;
}

/// Keeps what the screen shows in $TARNIX_SCREENSHOTS, where that is set, named for the desktop and scale.
void keepScreenshot(const QString& name, const QWidget* window = nullptr)
{
    const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS");
    const QImage screen = folder.isEmpty() ? QImage() : shownScreen(window);
    if (!screen.isNull())
        screen.save(QString("%1/%2-%3-scale%4.png")
                        .arg(folder, QFileInfo(QCoreApplication::applicationFilePath()).baseName(), name)
                        .arg(qApp->devicePixelRatio()));
}

/// Where the X server shows a widget, in device pixels; empty while it is not shown.
QRect shownArea(const QWidget& widget)
{
    const QRect windowArea = areaOnServer(*widget.window());
    if (windowArea.isEmpty() || !widget.isVisible())
        return {};
    const qreal ratio = widget.devicePixelRatio();
    return {windowArea.topLeft() + widget.mapTo(widget.window(), QPoint()) * ratio, widget.size() * ratio};
}

int whitePixels(const QImage& shown)
{
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            white += qGray(shown.pixel(x, y)) > 200 ? 1 : 0;
    return white;
}

/// Whether the screen shows the widget with white text on it.
bool seenWithTextOnScreen(const QWidget& widget)
{
    const QImage screen = shownScreen(widget.window());
    if (screen.isNull())
        return false;
    const QRect area = shownArea(widget);
    return !area.isEmpty() && whitePixels(screen.copy(area)) > 20;
}

/// White seen on the screen outside a widget, as a second copy of its text would be, but for the pointer,
/// which the screen may show at the top left or where Qt has it. -1 where nothing is seen.
int whiteElsewhereOnScreen(const QWidget& widget)
{
    QImage screen = shownScreen(widget.window()).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull())
        return -1;
    screen.setDevicePixelRatio(1); // painted in device pixels
    const QSize pointer(64, 64);
    const QPoint atPointer = QCursor::pos() * widget.devicePixelRatio();
    QPainter painter(&screen);
    for (const QRect& area : {shownArea(widget), QRect(QPoint(), pointer), QRect(atPointer, pointer)})
        painter.fillRect(area.adjusted(-2, -2, 2, 2), Qt::black);
    painter.end();
    return whitePixels(screen);
}

QString described(QRect area)
{
    return QDebug::toString(area);
}

/// Calls back for each event of a type that reaches an object.
class EventSpy : public QObject {
public:
    EventSpy(QObject& watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
        watched.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

class FullScreenOnDesktop : public WindowFixture {
protected:
    void SetUp() override
    {
        run("xset", {"r", "off"}); // a starved process mistakes repeats for strokes
        window->showVideoPage();
        window->setGeometry(120, 90, 387, 532);
        window->showWindow();
        // Qt may take the window for active before the server gives it the keys.
        ASSERT_TRUE(waitUntil([this] {
            return window->isActiveWindow() && player()->renderWidget()->isVisible()
                   && !areaOnServer(*window).isEmpty()
                   && xdotool({"getwindowfocus"}) == QString::number(window->winId());
        }));
        ASSERT_TRUE(settled(start)) << qPrintable(described(start));
    }

    void TearDown() override { xdotool({"mouseup", "1"}); }

    VideoRenderPlayerWidget* player() const { return window->videoRenderPlayerWidget(); }

    /// Waits until the window's area on the server has stayed the same for a second, and returns it in
    /// `area`: longer than the program takes to see that the window manager put the window elsewhere than it
    /// asked, and to map it anew, a moment in which a key would have no window to go to.
    bool settled(QRect& area) const
    {
        QRect before;
        QElapsedTimer still;
        return waitUntil([&] {
            area = areaOnServer(*window);
            if (area != before || area.isEmpty()) {
                before = area;
                still.start();
                return false;
            }
            return still.hasExpired(1000);
        });
    }

    bool fillsTheScreen() const
    {
        const QRect screen = window->screen()->geometry();
        const QRect wanted(screen.topLeft() * window->devicePixelRatio(),
                           screen.size() * window->devicePixelRatio());
        return waitUntil([&] { return window->isFullScreen() && areaOnServer(*window) == wanted; });
    }

    QPoint onPlayer(double x, double y) const
    {
        return screenPosition(player(), QPointF(player()->width() * x, player()->height() * y).toPoint());
    }

    bool keysSent(size_t count) const
    {
        return waitUntil([&] { return keys.size() >= count; });
    }

    QRect start;
};

TEST_F(FullScreenOnDesktop, LeavingFullScreenPutsTheWindowBackWhereItWas)
{
    // By the key, then by the button and the key, as the user goes in and out.
    for (const bool byButton : {false, true, false, true}) {
        if (byButton)
            clickOn(child("fullScreenButton"));
        else
            xdotool({"key", "F11"});
        ASSERT_TRUE(fillsTheScreen()) << qPrintable(described(areaOnServer(*window)));
        xdotool({"key", "F11"});
        QRect back;
        ASSERT_TRUE(waitUntil([&] {
            return !window->isFullScreen() && (back = areaOnServer(*window)) == start;
        })) << qPrintable(described(back))
            << " not " << qPrintable(described(start)) << " after " << (byButton ? "the button" : "F11");
    }
}

TEST_F(FullScreenOnDesktop, APressJustAfterLeavingFullScreenStillLetsTheWindowComeBack)
{
    xdotool({"key", "F11"});
    ASSERT_TRUE(fillsTheScreen());
    xdotool({"key", "F11"});
    ASSERT_TRUE(waitUntil([&] { return !window->isFullScreen(); }));
    // A slow click on the picture while the window is on its way back: it presses, and does not drag.
    const QPoint middle = onPlayer(0.5, 0.5);
    xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousedown", "1"});
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() != Qt::NoButton; }));
    QTest::qWait(400); // how long the button is held
    xdotool({"mouseup", "1"});
    QRect back;
    EXPECT_TRUE(waitUntil([&] { return (back = areaOnServer(*window)) == start; }))
        << qPrintable(described(back)) << " not " << qPrintable(described(start));
}

TEST_F(FullScreenOnDesktop, MaximisingAndTurningPutTheWindowWhollyOnTheScreen)
{
    // Where the window manager takes no place from a mapped window, as weston's, Qt takes the window to be
    // where it was put, while the server shows it where it was.
    const qreal ratio = window->devicePixelRatio();
    const auto onServer = [ratio](QRect area) { return QRect(area.topLeft() * ratio, area.size() * ratio); };
    const QRect available = window->screen()->availableGeometry();
    const QRect screen = onServer(available);
    // As large as the screen lets it be, with a frame around it or without one.
    const auto fills = [&] {
        const std::optional<platform::PlacedFrame> placed = platform::placedFrame(*window);
        return placed
               && std::ranges::any_of(
                   std::array{placed->frame.size(), placed->window.size()}, [&](QSize size) {
                       return size.height() == available.height() || size.width() == available.width();
                   });
    };
    // weston shows a window made anew a while after the X server has.
    const auto maximise = [this] { ASSERT_TRUE(clickOnceReached(child("os_maxButton"))); };
    const auto turn = [this](int angle) { return [this, angle] { config.setRotateAngle(angle); }; };
    const auto turnInFullScreen = [this] {
        xdotool({"key", "F11"});
        ASSERT_TRUE(fillsTheScreen());
        config.setRotateAngle(90);
        xdotool({"key", "F11"});
    };
    enum Place { Back, Inside, Filling };
    const struct {
        const char* what;
        std::function<void()> step;
        Place place; ///< back is where the window was at the start, partly past the screen's edge at scale 2
    } steps[] = {
        {"maximised", maximise, Filling},
        {"back from maximised", maximise, Back},
        {"turned to landscape", turn(90), Filling},
        {"maximised in landscape", maximise, Filling},
        {"back in landscape", maximise, Filling},
        {"turned to portrait", turn(0), Inside},
        {"turned to landscape again", turn(90), Filling},
        {"turned to portrait again", turn(0), Inside},
        {"turned to landscape in full screen", turnInFullScreen, Filling},
    };
    for (const auto& s : steps) {
        s.step();
        ASSERT_FALSE(HasFatalFailure()) << s.what;
        QRect area;
        ASSERT_TRUE(waitUntil([&] {
            area = areaOnServer(*window);
            const bool placed
                = s.place == Back ? area == start : screen.contains(area) && (s.place == Inside || fills());
            return placed && area == onServer(window->geometry());
        })) << s.what
            << ": " << qPrintable(described(area)) << " put at "
            << qPrintable(described(onServer(window->geometry()))) << " on " << qPrintable(described(screen));
    }
}

TEST_F(FullScreenOnDesktop, TheHintNamesTheKeyThatLeavesFullScreen)
{
    const auto* hint = child<TextToolTip>("fullScreenHint");
    for (const auto& [keys, typed, name] : {std::tuple{QSet<TarnixKey>{}, "F11", "F11"},
                                            std::tuple{QSet<TarnixKey>{17, 75}, "ctrl+k", "Ctrl + K"}}) {
        if (!keys.isEmpty())
            config.setExitFullScreenKeys(keys);
        xdotool({"key", typed});
        ASSERT_TRUE(fillsTheScreen());
        // Once Qt sees the window fill the screen, which the server may show first, or a second later.
        EXPECT_TRUE(waitUntil([&] { return hint->isShowing(); }));
        EXPECT_TRUE(hint->text().contains(name)) << qPrintable(hint->text());
        // Once it has faded in.
        EXPECT_TRUE(waitUntil([&] {
            return qFuzzyCompare(hint->opacity(), 1.0f) && seenWithTextOnScreen(*hint);
        })) << "the hint is seen over the picture";
        keepScreenshot(QString("hint-%1").arg(typed), window.get());
        // Whole, in the middle of the screen's top, and nowhere else.
        const QRect screen = platform::toDevicePixels(window->screen()->geometry());
        const QRect shown = shownArea(*hint);
        EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 2) << qPrintable(described(shown));
        EXPECT_LE(std::abs(shown.top() - screen.top() - screen.height() / 50), 2)
            << qPrintable(described(shown));
        EXPECT_TRUE(screen.contains(shown)) << qPrintable(described(shown));
        EXPECT_EQ(whiteElsewhereOnScreen(*hint), 0);
        this->keys.clear(); // what the stick was sent
        xdotool({"key", "a"});
        EXPECT_TRUE(keysSent(2)) << "a key typed while the hint shows";
        xdotool({"key", typed});
        ASSERT_TRUE(waitUntil([this] { return !window->isFullScreen(); })) << typed;
        EXPECT_FALSE(hint->isShowing());
    }
}

// Each popup lies where it is put, by its button, wherever the window manager has put the window; what is
// clicked in it works; and once it closes, by Escape or a press elsewhere, the next key reaches the stick. In
// both languages, whose texts give the popups other sizes.
TEST_F(FullScreenOnDesktop, EachPopupOpensAtItsButtonAndLeavesTheKeysToTheStickOnceClosed)
{
    QSignalSpy turns(window.get(), &os_form::requestScreenRotateAngle);
    bool sharedBefore = false;
    auto* rotation = child<RotateWidget>();
    auto* shareSwitch = child<ShareSwitch>();
    auto* media = child<MediaMenuWidget>();
    const auto landscape = [rotation] {
        for (auto* choice : rotation->findChildren<QAbstractButton*>())
            if (choice->text() == QCoreApplication::translate("RotateWidget", "横屏"))
                return choice;
        return static_cast<QAbstractButton*>(nullptr);
    };
    // The arrow's tip, 94 px from the popup's left, points at the middle of the button, 10 px below it.
    const auto belowTheButton
        = [](QRect at) { return QPoint(at.left() + at.width() / 2 - 94, at.bottom() + 11); };
    enum class Closing { Escape, PressOnThePicture, ItsButton };
    const struct {
        const char* button;
        QWidget* popup;
        /// Where the popup's top left lies for a button at `at`, both in the window's coordinates.
        std::function<QPoint(QRect at)> place;
        std::function<void()> use;
        std::function<bool()> used;
        Closing closing;
    } cases[] = {
        {"rotateButton", rotation, belowTheButton, [&] { clickOn(landscape()); },
         [&] { return turns.count() == 1 && turns.last().value(0) == 270; }, Closing::Escape},
        {"fileButton", shareSwitch, belowTheButton, [&] { clickOn(child<SwitchButton>()); },
         [&] { return config.getShareFolderState() != sharedBefore; }, Closing::PressOnThePicture},
        {"mediamenuButton", media, [media](QRect at) { return at.topLeft() - QPoint(4 + media->width(), 0); },
         [] {}, [] { return true; }, Closing::ItsButton},
    };
    const qreal ratio = window->devicePixelRatio();
    const auto openUseAndClose = [&](const auto& c, const QString& language) {
        turns.clear();
        sharedBefore = config.getShareFolderState();
        const QWidget* button = child(c.button);
        clickOn(button);
        ASSERT_TRUE(waitUntil([&] { return c.popup->isVisible() && !areaOnServer(*c.popup).isEmpty(); }))
            << c.button;
        // Both as the server shows them: Qt may not know where the window manager has put the window.
        const QRect windowArea = areaOnServer(*window);
        const QRect at(button->mapTo(window.get(), QPoint()), button->size());
        const QPoint wanted = windowArea.topLeft() + c.place(at) * ratio;
        QRect shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = areaOnServer(*c.popup);
            return (shown.topLeft() - wanted).manhattanLength() <= 3 * ratio;
        })) << c.button
            << ": at " << qPrintable(described(shown)) << ", not at " << wanted.x() << "," << wanted.y()
            << " by the button in " << qPrintable(described(windowArea));
        keepScreenshot(QString("popup-%1-%2").arg(c.button, language));

        c.use();
        EXPECT_TRUE(waitUntil(c.used)) << c.button;
        switch (c.closing) {
        case Closing::Escape:
            xdotool({"key", "Escape"});
            break;
        case Closing::PressOnThePicture:
            clickAt(onPlayer(0.5, 0.5));
            break;
        case Closing::ItsButton:
            clickOn(button);
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return !c.popup->isVisible() && areaOnServer(*c.popup).isEmpty(); }))
            << c.button;
        keys.clear();
        xdotool({"key", "a"});
        ASSERT_TRUE(keysSent(2)) << "after " << c.button;
        EXPECT_THAT(keys, ElementsAre(KeyAction{29, 1}, KeyAction{29, 2})) << "after " << c.button;
        EXPECT_FALSE(c.popup->isVisible()) << c.button << " was opened again by the press that closed it";
    };
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        for (const auto& c : cases) {
            openUseAndClose(c, language);
            ASSERT_FALSE(HasFatalFailure()) << c.button << " in " << qPrintable(language);
        }
    }
}

// A question, or a popup's dialog, takes the keyboard while it is open; answered, by the pointer or the keys,
// it gives it back to the window, so that the next key reaches the stick. A question is a popup in the middle
// of the window; a press beside it cancels it, and goes no further.
TEST_F(FullScreenOnDesktop, TheKeysGoToTheStickOnceAQuestionIsAnswered)
{
    const auto byCancel = [](QWidget& question) {
        ASSERT_TRUE(clickOnceReached(question.findChild<QWidget*>("osCancelButton")));
    };
    const auto byEscape = [](QWidget&) { xdotool({"key", "Escape"}); };
    const auto byAPressBeside = [this](QWidget&) { clickAt(onPlayer(0.5, 0.05)); };
    const auto askToPowerOff = [this] { clickOn(child("powerButton")); };
    // The stick turns its screen while the question is open, and the window takes the new shape where the
    // window manager puts it, or is made anew where it was put; it is answered once the window lies there.
    const auto askAndTurn = [this, askToPowerOff] {
        askToPowerOff();
        ASSERT_TRUE(waitUntil([] { return answeringWindow() != nullptr; }));
        config.setRotateAngle(90);
        const qreal ratio = window->devicePixelRatio();
        QRect turned;
        ASSERT_TRUE(waitUntil([&] {
            const QRect put = window->geometry();
            return settled(turned) && turned == QRect(put.topLeft() * ratio, put.size() * ratio);
        })) << qPrintable(described(turned));
    };
    const auto chooseASharedFolder = [this] {
        clickOn(child("fileButton"));
        ASSERT_TRUE(waitUntil([this] { return child<ShareSwitch>()->isVisible(); }));
        clickOn(child("shareIcon"));
    };
    const struct {
        const char* how;
        std::function<void()> ask;
        std::function<void(QWidget&)> answer;
        bool inTheMiddle;
    } answers[] = {{"cancel", askToPowerOff, byCancel, true},
                   {"Escape", askToPowerOff, byEscape, true},
                   {"a press beside it", askToPowerOff, byAPressBeside, true},
                   {"Escape to the shared folder's chooser", chooseASharedFolder, byEscape, false},
                   {"cancel, the window turned meanwhile", askAndTurn, byCancel, true}};
    for (const auto& c : answers) {
        c.ask();
        ASSERT_FALSE(HasFatalFailure()) << c.how;
        QWidget* question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            question = answeringWindow();
            return question && question->windowHandle()->isExposed() && !areaOnServer(*question).isEmpty()
                   && (question->windowType() == Qt::Popup
                       || xdotool({"getwindowfocus"}) == QString::number(question->winId()));
        })) << c.how;
        if (c.inTheMiddle) {
            QRect shown;
            EXPECT_TRUE(waitUntil([&] { // where the window is, once it has taken its new shape
                shown = areaOnServer(*question);
                const QPoint middle = areaOnServer(*window).center();
                return (shown.center() - middle).manhattanLength() <= 3 * window->devicePixelRatio();
            })) << c.how
                << ": at " << qPrintable(described(shown)) << " over "
                << qPrintable(described(areaOnServer(*window)));
            // Above the window, once drawn where it now lies.
            EXPECT_TRUE(waitUntil([&] {
                const QImage screen = shownScreen(question);
                const QRect card = areaOnServer(*question).adjusted(20, 20, -20, -20);
                return screen.isNull() || whitePixels(screen.copy(card)) > card.width() * card.height() / 2;
            })) << c.how
                << ": the question is not seen over the window";
            keepScreenshot("question", question);
        }
        touches.clear();
        c.answer(*question);
        ASSERT_FALSE(HasFatalFailure()) << c.how;
        ASSERT_TRUE(waitUntil([] { return !answeringWindow(); })) << c.how;
        ASSERT_TRUE(waitUntil([this] {
            return xdotool({"getwindowfocus"}) == QString::number(window->winId());
        })) << "after "
            << c.how;
        keys.clear();
        xdotool({"key", "a"});
        ASSERT_TRUE(keysSent(2)) << "after " << c.how;
        EXPECT_THAT(keys, ElementsAre(KeyAction{29, 1}, KeyAction{29, 2})) << "after " << c.how;
        EXPECT_TRUE(touches.empty()) << "the press that answered " << c.how << " reached the stick";
    }
}

// Back into full screen as the window comes back from it: where the window is mapped anew, at the moment
// that it is shown, before the window manager has put it on the screen.
TEST_F(FullScreenOnDesktop, FullScreenAsTheWindowComesBackKeepsTheKeys)
{
    bool asked = false;
    const auto onShown = [&] {
        if (!std::exchange(asked, true))
            window->fullScreenDisplay();
    };
    QObject scope; // of what is still to come when the test ends
    EventSpy shown(*window, QEvent::Show, [&] { QTimer::singleShot(0, &scope, onShown); });
    xdotool({"key", "F11"});
    ASSERT_TRUE(fillsTheScreen());
    xdotool({"key", "F11"});
    ASSERT_TRUE(waitUntil([&] { return asked || areaOnServer(*window) == start; }));
    onShown(); // where it stayed a mapped window
    ASSERT_TRUE(fillsTheScreen());
    const auto* hint = child<TextToolTip>("fullScreenHint");
    EXPECT_TRUE(waitUntil([&] { return hint->isShowing() && seenWithTextOnScreen(*hint); }));
    keys.clear();
    xdotool({"key", "a"});
    EXPECT_TRUE(keysSent(2));
    xdotool({"key", "F11"});
    EXPECT_TRUE(waitUntil([this] { return !window->isFullScreen() && areaOnServer(*window) == start; }))
        << window->isFullScreen() << " " << qPrintable(described(areaOnServer(*window)));
}

// The window that is not closed goes to the tray, or without one is minimised; where the window manager does
// not minimise it, as weston's does not, the window stays and says so.
TEST_F(FullScreenOnDesktop, TheCloseButtonHidesOrMinimisesOrSaysThatItCannot)
{
    // The application's tray, which these tests do not make, says what the desktop has.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    AppSignals::instance().setTrayAvailability([tray] { return tray; });
    config.setosCloseType(false);
    ASSERT_TRUE(clickOnceReached(child("os_closeButton")));
    QWidget* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = answeringWindow()) != nullptr; }));
    EXPECT_EQ(question->findChild<QAbstractButton*>("trayRadio")->text(),
              QCoreApplication::translate("CloseChoice", tray ? "最小化到系统托盘" : "最小化窗口"));
    question->findChild<QAbstractButton*>("confirmButton")->click();
    if (tray) {
        EXPECT_FALSE(window->isVisible());
        return;
    }
    const auto* tip = child<TextToolTip>("helpTip");
    const auto shown = [this] { return window->windowHandle()->isExposed(); };
    ASSERT_TRUE(waitUntil([&] { return !shown() || tip->isShowing(); }));
    if (shown()) {
        EXPECT_EQ(tip->text(), QCoreApplication::translate("WindowPopups", "桌面没有最小化窗口"));
        EXPECT_FALSE(window->isMinimized()) << "Tarnix takes it for what the screen shows";
        EXPECT_FALSE(window->isNotificationEnabled());
    } else {
        EXPECT_TRUE(window->isMinimized());
        EXPECT_TRUE(window->isNotificationEnabled());
    }
}

} // namespace

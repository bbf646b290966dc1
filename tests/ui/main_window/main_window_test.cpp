/*
 * Opens the main window on a real desktop and works it from both sides: as the user, with clicks,
 * moves and answers to questions, and as the device manager, by emitting its signals. A test calls
 * open() first, which stores the bound devices, builds the form and fetches the manager; until
 * then both pointers are null. Results are read from widgets found by object name, from Qt's
 * screens, from the log and from desktop tools. The window manager and those tools act in their
 * own time, so such results are awaited with waitUntil rather than read at once.
 */
#include "core/app_settings.h"
#include "core/app_signals.h"
#include "core/config_manager.h"
#include "core/product_settings.h"
#include "device/session/tarnix_device_manage.h"
#include "platform/desktop/placed_frame.h"
#include "support/desktop.h"
#include "support/login/fake_login_manager.h"
#include "support/run.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/nav_bar.h"
#include "ui/common/text_tool_tip.h"
#include "ui/common/web_links.h"
#include "ui/main_window/device_card.h"
#include "ui/main_window/form.h"
#include "ui/shell/frm_tray.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>

namespace {

/// The desktop of these tests has no tray.
class MainWindow : public testing::Test {
protected:
    // The serials are stored before the form is built, so that the manager has them as its
    // devices. A failed assertion returns from this function only; a caller that must stop then
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    void open(const QStringList& boundDevices = {})
    {
        AppSettings::setValue("bindDevices", boundDevices);
        window = std::make_unique<form>();
        manager = TarnixDeviceManage::instance();
        ASSERT_TRUE(showAndActivate(*window));
    }

    bool shows(const char* name) const
    {
        const QWidget* widget = window->findChild<QWidget*>(name);
        return widget && widget->isVisible();
    }
    QString title() const { return window->findChild<QLabel*>("titleText")->text(); }

    // Triggers the button directly, so it need not be scrolled into view, though a disabled one
    // does nothing. The events run afterwards let posted work and layouts finish before the caller
    // looks.
    static void click(const QWidget& parent, const char* name)
    {
        child<QAbstractButton>(parent, name)->click();
        QCoreApplication::processEvents();
    }
    void click(const char* name) const { click(*window, name); }

    template <typename Dialog>
    static QList<Dialog*> openDialogs()
    {
        QList<Dialog*> dialogs;
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<Dialog*>(each); dialog && dialog->isVisible())
                dialogs << dialog;
        }
        return dialogs;
    }

    // The tool's success only means that the server took the change; Qt hears of it later, so the
    // screen count is awaited too.
    static bool xrandr(const QStringList& arguments, int screens)
    {
        return run("xrandr", arguments).succeeded()
               && waitUntil([=] { return QGuiApplication::screens().size() == screens; });
    }
    /// Qt takes a monitor of the server for a screen: a left one as wide as asked and a right one, 1920
    /// pixels together and 1200 high.
    static bool makeTwoMonitors(int leftWidth)
    {
        // Writes xrandr's form of a monitor, pixels/millimetres for each side and then the offset.
        // The width in millimetres is that of 96 dots per inch, rounded by the added 480: 900
        // pixels give 229080 / 960 = 238, so the left one reads "900/238x1200/318+0+0".
        const auto monitor = [](int x, int width) {
            return QString("%1/%2x1200/318+%3+0").arg(width).arg((width * 254 + 480) / 960).arg(x);
        };
        // The left monitor takes over the output named "screen", so Qt still counts one. The right
        // one has no output and comes as the second.
        return xrandr({"--setmonitor", "left", monitor(0, leftWidth), "screen"}, 1)
               && xrandr({"--setmonitor", "right", monitor(leftWidth, 1920 - leftWidth), "none"}, 2);
    }
    /// A panel that takes 200 pixels along the bottom.
    static bool startPanel(QProcess& panel, qreal ratio)
    {
        // The caller owns the process and has to end it. The panel is up once the last screen, the
        // right one where there are two, has less than its full height available. Qt measures in
        // its own pixels, so at ratio 2 the full 1200 count as 600.
        panel.start("trayer", {"--edge", "bottom", "--height", "200", "--SetPartialStrut", "true",
                               "--SetDockType", "true", "--widthtype", "request"});
        return panel.waitForStarted() && waitUntil([&] {
                   return QGuiApplication::screens().last()->availableGeometry().height() < 1200 / ratio;
               });
    }

    // Members go in reverse order, so the window is destroyed while the login manager and the log
    // capture still exist, and the log also catches what the form writes as it is built.
    LogCapture log;
    FakeLoginManager loginManager;
    std::unique_ptr<form> window;
    TarnixDeviceManage* manager = nullptr;
};

TEST_F(MainWindow, SaysSoWhenNoBrowserOpensItsLinks)
{
    writeFile(ProductSettings::filePath(), "[web]\nsite=https://example.com\n");
    ASSERT_NO_FATAL_FAILURE(open());
    auto* tip = window->findChild<TextToolTip*>(QString(), Qt::FindDirectChildrenOnly);
    // The tip is hidden first, so that one left from the step before cannot pass for the new one.
    // If none shows in time the result is empty, which matches no expected text.
    const auto tipAfter = [&](const std::function<void()>& act) {
        tip->hideTip();
        act();
        return waitUntil([&] { return tip->isShowing(); }) ? tip->text() : QString();
    };
    const auto followLink = [this](const char* label, WebPage page) {
        // Emits the label's signal in place of a mouse click on the link, and works out the
        // address only when the step runs.
        return [=, this] { emit child<QLabel>(*window, label)->linkActivated(webAddress(page).toString()); };
    };

    // The sandbox has no browser.
    const QString cannotOpen = "无法在浏览器中打开 https://example.com/zh";
    EXPECT_EQ(tipAfter([this] { click("helpButton"); }), cannotOpen + "/docs");
    EXPECT_EQ(tipAfter(followLink("officialWebsite", WebPage::Home)), cannotOpen + "/");
    click("configButton");
    EXPECT_EQ(tipAfter(followLink("faqLabel", WebPage::Faq)), cannotOpen + "/docs/faq");
    EXPECT_EQ(tipAfter(followLink("manualLabel", WebPage::Manual)), cannotOpen + "/docs/overview");
}

TEST_F(MainWindow, TheTitleFollowsThePageAndTheLanguage)
{
    open({"A"});
    EXPECT_FALSE(shows("backButton"));
    click("configButton");
    EXPECT_EQ(title(), "应用设置");
    click("backButton");
    EXPECT_EQ(title(), "Tarnix");

    // The second visit shows that a device's page can be opened again after it was left.
    for (int visit = 0; visit < 2; ++visit) {
        click("moreButton");
        EXPECT_TRUE(shows("DevConfigForm") && shows("backButton"));
        click("backButton");
        EXPECT_TRUE(shows("DeviceCard"));
    }
    click("moreButton");
    setInterfaceLanguage("en_US");
    EXPECT_EQ(title(), "Configuration");
}

// It also runs at scale factor 2, where the window is taller than the screen, and there on a small screen
// below weston's panel, where the window manager frames and places the window and tells Qt neither.
TEST_F(MainWindow, OpensWithItsTitleBarOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QRect screen = window->screen()->availableGeometry();
    std::optional<platform::PlacedFrame> placed;
    // Qt learns where the window lies too, as it places the tips and popups by it.
    EXPECT_TRUE(waitUntil([&] {
        // The reading is kept outside the wait, so that a failure can report the last one. It is
        // empty as long as no frame could be read, and the wait then goes on.
        placed = platform::placedFrame(*window);
        return placed && screen.contains(placed->frame) && window->geometry() == placed->window;
    })) << "as the server shows it: "
        << qPrintable(placed ? QDebug::toString(placed->frame) : "nowhere")
        << ", as Qt has it: " << qPrintable(QDebug::toString(window->geometry()));
    const auto* bar = child(*window, "titleBar");
    const QRect barArea(bar->mapToGlobal(QPoint()), bar->size());
    EXPECT_GE(barArea.top(), screen.top());
    EXPECT_LE(barArea.bottom(), screen.bottom());
    EXPECT_GE(barArea.left(), screen.left());
    EXPECT_LE(barArea.right(), screen.right());
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window fits the screen whole";
    // What lies lowest on the pages, the tips among them, can still be brought into view.
    auto* tips = child<QWidget>(*window, "tipFrame");
    auto* scroller = child<QScrollArea>(*window, "mainPageScroller");
    // Where the window has its full height, nothing scrolls.
    EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), window->height() < 720);
    // With margins of 0 this scrolls no further than needed to show the tips whole, so a part
    // still outside the screen below means that the page cannot be scrolled far enough.
    scroller->ensureWidgetVisible(tips, 0, 0);
    QCoreApplication::processEvents();
    const QRect tipsArea(tips->mapToGlobal(QPoint()), tips->size());
    EXPECT_TRUE(tipsArea.top() >= screen.top() && tipsArea.bottom() <= screen.bottom())
        << qPrintable(QDebug::toString(tipsArea));
}

// A question lies whole where the window manager puts it, also on a screen hardly larger than it.
TEST_F(MainWindow, TheCloseQuestionLiesWholeOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(open());
    std::optional<platform::PlacedFrame> placed;
    // Set up before the click that opens the question, and run while it is open. It must end by
    // rejecting: a question left open would keep the wait at the end from succeeding. The whole
    // screen is the measure here, not the area that panels leave free.
    onModal<QDialog>([&](QDialog& question) {
        const QRect screen = question.screen()->geometry();
        EXPECT_TRUE(waitUntil([&] {
            placed = platform::placedFrame(question);
            return placed && screen.contains(placed->frame);
        })) << "as the server shows it: "
            << qPrintable(placed ? QDebug::toString(placed->frame) : "nowhere") << " on "
            << qPrintable(QDebug::toString(screen));
        for (const QWidget* each : question.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(question.rect().contains(each->geometry())) << qPrintable(each->objectName());
        question.reject();
    });
    click("closeButton");
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
}

// Each page, and each tab of one, opens at its top left where the window is smaller than the pages.
TEST_F(MainWindow, EachPageAndTabOpensAtItsTopLeftWhereTheWindowIsSmallerThanIt)
{
    open({"A"});
    const auto* scroller = child<QScrollArea>(*window, "mainPageScroller");
    // As on a small screen, where the pages keep their size.
    window->setFixedSize(600, 400);
    // In a window of 600 by 400 this leaves at least 360 pixels to scroll across and 280 down, so
    // both bars can move.
    scroller->widget()->setMinimumSize(960, 680);
    // Moves both bars to their ends and reports whether they left 0. Without that proof a page
    // that could not scroll would pass the origin check for nothing. Events run first, so that the
    // bars have the range of the page now open.
    const auto scrolledAway = [&] {
        QCoreApplication::processEvents();
        for (QScrollBar* bar : {scroller->verticalScrollBar(), scroller->horizontalScrollBar()})
            bar->setValue(bar->maximum());
        return scroller->verticalScrollBar()->value() > 0 && scroller->horizontalScrollBar()->value() > 0;
    };
    const auto atOrigin = [&] {
        return scroller->verticalScrollBar()->value() == 0 && scroller->horizontalScrollBar()->value() == 0;
    };
    // The page is looked up when the step runs, not when the list is made, as an earlier step may
    // be what creates it.
    const auto tab = [this](const char* page, int index) {
        return [=, this] { child<NavBar>(*window->findChild<QWidget*>(page))->pressButtonAt(index); };
    };
    // The order counts: each step starts from the page that the one before it left open, so a tab
    // comes after the click that opens its page.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"the settings", [this] { click("configButton"); }},
        {"the settings' About", tab("ConfigPage", 1)},
        {"the settings' own tab", tab("ConfigPage", 0)},
        {"the home page", [this] { click("backButton"); }},
        {"a device's settings", [this] { click("moreButton"); }},
        {"a device's second tab", tab("DevConfigForm", 1)},
        {"the home page again", [this] { click("backButton"); }},
        {"the settings, opened again", [this] { click("configButton"); }},
    };
    for (const auto& [where, step] : steps) {
        ASSERT_TRUE(scrolledAway()) << "before " << where;
        step();
        QCoreApplication::processEvents();
        EXPECT_TRUE(atOrigin()) << where;
    }
}

TEST_F(MainWindow, StaysWhollyOnItsScreenAsScreensChangeAndGo)
{
    ASSERT_TRUE(makeTwoMonitors(900)); // the window is wider than the left one
    ASSERT_NO_FATAL_FAILURE(open());
    // The server counts real pixels and Qt scaled ones: at ratio 2 the point (1000, 400) is (500,
    // 200) to Qt.
    const qreal ratio = window->devicePixelRatio();
    window->move(QPoint(1000, 400) / ratio); // low on the right-hand monitor
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == QPoint(1000, 400) / ratio; }));

    // A panel along the bottom, then the loss of the window's monitor.
    QProcess panel;
    // The changes build on each other. The panel takes room below the window first; then the right
    // monitor goes, and only the left one, 900 pixels wide, remains, so the window has to get
    // narrower as well as move.
    const auto addPanel = [&] { return startPanel(panel, ratio); };
    const auto removeRight = [&] { return xrandr({"--delmonitor", "right"}, 1); };
    const struct {
        const char* what;
        std::function<bool()> change;
    } changes[] = {{"a panel along the bottom", addPanel}, {"the right monitor goes", removeRight}};
    for (const auto& [what, change] : changes) {
        ASSERT_TRUE(change()) << what;
        QRect frame;
        QRect area;
        // Its title bar, with the buttons that move and close it, lies on the screen too, once laid out anew.
        const auto* bar = child(*window, "titleBar");
        // While the middle of the frame lies on no screen, the area is empty and contains nothing,
        // so the wait goes on until the window has been brought back.
        EXPECT_TRUE(waitUntil([&] {
            frame = window->frameGeometry();
            const QScreen* screen = QGuiApplication::screenAt(frame.center());
            area = screen ? screen->availableGeometry() : QRect();
            return area.contains(frame) && area.contains(QRect(bar->mapToGlobal(QPoint()), bar->size()));
        })) << what
            << ": " << qPrintable(QDebug::toString(frame)) << " on " << qPrintable(QDebug::toString(area));
    }
    panel.kill();
    panel.waitForFinished();
}

TEST_F(MainWindow, AWindowLyingWholeAcrossTwoScreensStaysWhereItIsAsTheyChange)
{
    ASSERT_TRUE(makeTwoMonitors(1000));
    ASSERT_NO_FATAL_FAILURE(open());
    const QRect across(QPoint(600, 100), window->frameGeometry().size()); // its middle on the right monitor
    window->move(across.topLeft());
    // A move is a request to the window manager, so the test goes on only when the frame stands
    // exactly where it was sent.
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry() == across; }));

    QProcess panel;
    ASSERT_TRUE(startPanel(panel, 1));
    QCoreApplication::processEvents(); // where the window would be fitted to the screen
    // The frame begins at x = 600 and the right monitor at 1000, so no single screen contains it,
    // though the two together do. A rule that looked only at the screen under its middle would
    // move it.
    EXPECT_EQ(window->frameGeometry(), across) << "still whole above the panel, on both monitors";
    panel.kill();
    panel.waitForFinished();
}

TEST_F(MainWindow, NoTextIsClippedInEitherLanguage)
{
    useApplicationStyle();
    open({"A", "B", "C"});
    // A gets a name long enough to be shortened, B is bound with normal shutdown off and C is
    // unbound, so the cards show different controls and texts. The list is a copy whose shared
    // pointers keep the devices alive through the deletions at the end.
    const auto devices = manager->devices();
    devices[0]->config()->setDeviceName("一二三四五六七八九十十");
    devices[1]->config()->setDeviceState(deviceState::kBound);
    devices[1]->config()->setNormalShutdownState(false);
    devices[2]->config()->setDeviceState(deviceState::kUnbound);

    // Layouts need the events to adapt to the new texts before anything is measured. It ends in
    // Chinese, so the next page is opened in that language.
    const auto inBothLanguages = [this] {
        for (const QString language : {"en_US", "zh_CN"}) {
            setInterfaceLanguage(language);
            QCoreApplication::processEvents();
            EXPECT_EQ(clippedTexts(*window), QStringList()) << qPrintable(language);
        }
    };
    inBothLanguages();
    click("configButton");
    inBothLanguages();
    child<NavBar>(*window)->pressButtonAt(1);
    inBothLanguages();
    for (const auto& device : devices)
        emit device->signalDeviceDeleted(device->serialNumber());
    inBothLanguages();
}

TEST_F(MainWindow, TheWelcomeReturnsWhenTheLastDeviceIsDeletedFromItsOwnPage)
{
    open({"A"});
    EXPECT_TRUE(shows("DeviceCard") && shows("labelTip") && !shows("labelWelcome"));
    click("moreButton");
    // The device reports its deletion while its own page is open, so the window has to leave that
    // page as well as drop the card. The page must have changed at once; the card may be destroyed
    // a little later, hence the wait.
    emit manager->devices().first()->signalDeviceDeleted("A");

    EXPECT_TRUE(shows("labelWelcome") && shows("labelTip"));
    EXPECT_EQ(title(), "Tarnix");
    EXPECT_TRUE(waitUntil([this] { return !window->findChild<DeviceCard*>(); }));
}

TEST_F(MainWindow, TheWheelScrollsALongList)
{
    open({"A", "B", "C", "D", "E"});
    // The event goes to the window itself and not to the list, so the window has to pass it on. An
    // angle of -120 is one notch downwards, and it moves the list by 24.
    QWheelEvent notch({5, 70}, {}, {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.get(), &notch);
    EXPECT_EQ(window->findChild<QScrollArea*>("scrollArea")->verticalScrollBar()->value(), 24);
}

TEST_F(MainWindow, WithoutATrayClosingMinimisesAndASecondStartRestores)
{
    open();
    window->close();
    EXPECT_TRUE(window->isMinimized() && window->isVisible());
    window->bringToFront();
    EXPECT_FALSE(window->isMinimized());

    // Started again from a terminal, in front of the window.
    const OtherProgram terminal;
    ASSERT_TRUE(terminal.isReady());
    terminal.click();
    window->bringToFront();
    // The click put the other program in front, so the window has something to overcome. The
    // desktop is asked which window is active, and its answer is compared with the window's id as
    // decimal text.
    EXPECT_TRUE(waitUntil([this] { return activeWindow() == QString::number(window->winId()); }));
}

// Where the window manager does not minimise, as weston's does not, the window stays and says so.
TEST_F(MainWindow, WithoutATrayTheCloseButtonOffersWhatCanHappenAndDoesIt)
{
    open();
    QString offered;
    onModal<QDialog>([&](QDialog& question) {
        offered = child<QAbstractButton>(question, "trayRadio")->text();
        EXPECT_TRUE(child<QAbstractButton>(question, "trayRadio")->isChecked());
        // The user confirms with Enter, once the question has the keyboard.
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == QString::number(question.winId()); }));
        xdotool({"key", "Return"});
    });
    click("closeButton");
    EXPECT_EQ(offered, QCoreApplication::translate("CloseChoice", "最小化窗口"));
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); })) << "Enter confirms";
    const auto* tip = window->findChild<TextToolTip*>(QString(), Qt::FindDirectChildrenOnly);
    const auto exposed = [this] { return window->windowHandle() && window->windowHandle()->isExposed(); };
    // Either outcome ends the wait: the window goes out of sight, or it stays and the tip explains
    // why. The branches below then check that the two never come together.
    ASSERT_TRUE(waitUntil([&] { return !exposed() || tip->isShowing(); }));
    if (exposed()) {
        EXPECT_EQ(tip->text(), QCoreApplication::translate("form", "桌面没有最小化窗口"));
        EXPECT_FALSE(window->isMinimized()) << "Tarnix takes it for what the screen shows";
    } else {
        EXPECT_TRUE(window->isMinimized());
        EXPECT_FALSE(tip->isShowing());
    }
}

// The settings pages offer to keep a window running out of sight as the close question does: in the tray
// where there is one, else minimised.
TEST_F(MainWindow, EveryCloseChoiceOffersTheTrayOnlyWhereThereIsOne)
{
    open({"A"});
    // Returns the text of the page's option, or an empty string where it is hidden, which fails
    // the comparison. A DevConfigForm, if there is one, is read in place of the settings, so the
    // back button has to dispose of the device's page: one left from the first round would be
    // taken for the settings in the second.
    const auto offered = [this](const char* page) {
        click(page);
        const QWidget* shown = window->findChild<QWidget*>("ConfigPage");
        if (auto* device = window->findChild<QWidget*>("DevConfigForm")) {
            child<NavBar>(*device)->pressButtonAt(1);
            shown = device;
        }
        const auto* option = child<QAbstractButton>(*shown, "hideToTrayBtn");
        const QString text = option->isVisible() ? option->text() : QString();
        click("backButton");
        return text;
    };
    // The round without a tray comes first, because the answer set in the other round stays in
    // force.
    for (const bool tray : {false, true}) {
        if (tray) // this desktop has none
            AppSignals::instance().setTrayAvailability([] { return true; });
        const QString choice
            = QCoreApplication::translate("CloseChoice", tray ? "最小化到系统托盘" : "最小化窗口");
        EXPECT_EQ(offered("configButton"), choice) << "the settings, with a tray: " << tray;
        EXPECT_EQ(offered("moreButton"), choice) << "a device's settings, with a tray: " << tray;
    }
}

// The card tells it where the main window is seen; a toast where it is out of sight: minimised, on another
// workspace or hidden.
TEST_F(MainWindow, AWindowGoneWithItsStickIsToldOfOnlyOutOfSight)
{
    open({"A"});
    const auto exposed = [this] { return window->windowHandle() && window->windowHandle()->isExposed(); };
    // The history lists the newest toast first; prepending turns it round, so the summaries come
    // in the order the toasts were sent.
    const auto toasts = [] {
        QStringList summaries;
        for (const QJsonValue toast :
             QJsonDocument::fromJson(run("dunstctl", {"history"}).output)["data"][0].toArray())
            summaries.prepend(toast["summary"]["data"].toString());
        return summaries;
    };
    // Each place has a way there and a way back, and both wait until the window really is out of
    // sight or seen again, as that decides between card and toast. Hidden comes last because its
    // way back does nothing.
    const struct {
        const char* where;
        std::function<bool()> put;
        std::function<bool()> back;
    } places[] = {
        {"Shown", [] { return true; }, [] { return true; }},
        {"Minimised",
         [&] {
             window->showMinimized();
             return waitUntil([&] { return !exposed(); });
         },
         [&] {
             window->showNormal();
             return waitUntil(exposed);
         }},
        {"Elsewhere",
         [&] {
             return run("xdotool", {"set_desktop", "1"}).succeeded() && waitUntil([&] { return !exposed(); });
         },
         [&] {
             return run("xdotool", {"set_desktop", "0"}).succeeded() && waitUntil(exposed);
         }},
        {"Hidden",
         [&] {
             window->hide();
             return true;
         },
         [] { return true; }},
    };
    for (const auto& [where, put, back] : places) {
        ASSERT_TRUE(put()) << where;
        // The place's name is sent in the signal and comes back as the toast's summary, so each
        // toast tells which step caused it.
        emit manager->signalDeviceWindowLost(where);
        QCoreApplication::processEvents();
        ASSERT_TRUE(back()) << where;
    }
    ASSERT_TRUE(waitUntil([&] {
        // A toast enters the history only when it is closed, and one may still be on its way, so
        // closing is repeated until three are there. The comparison below then shows that the
        // visible window caused none.
        run("dunstctl", {"close-all"});
        return toasts().size() >= 3;
    }));
    EXPECT_EQ(toasts(), QStringList({"Minimised", "Elsewhere", "Hidden"}));
    const QJsonValue toast = QJsonDocument::fromJson(run("dunstctl", {"history"}).output)["data"][0][0];
    EXPECT_EQ(toast["body"]["data"].toString(),
              QCoreApplication::translate("form", "设备已拔出，设备窗口已关闭"));
}

TEST_F(MainWindow, TheCloseButtonAsksUntilToldNotTo)
{
    open();
    const QSignalSpy leaving(frmTray::instance(), &frmTray::noticeHide);

    onModal<QDialog>(&QDialog::reject);
    click("closeButton");
    EXPECT_FALSE(AppSettings::value("closeType").isValid());
    EXPECT_FALSE(window->isMinimized());

    onModal<QDialog>([](QDialog& question) {
        for (const char* name : {"closeRadio", "noRemindBox", "confirmButton"})
            click(question, name);
    });
    click("closeButton");
    ASSERT_TRUE(waitUntil([&] { return leaving.size() == 1; }));
    EXPECT_FALSE(window->isVisible());
    click("configButton"); // the settings page, made only now, shows the choice
    EXPECT_TRUE(window->findChild<QAbstractButton*>("quitBtn")->isChecked());

    // Would refuse a question if one still came; the count would then stay at 1 and the wait below
    // would fail.
    onModal<QDialog>(&QDialog::reject);
    click("closeButton");
    EXPECT_TRUE(waitUntil([&] { return leaving.size() == 2; }));
}

TEST_F(MainWindow, ShowsOneProgressDialogForTheRunningFlow)
{
    open();
    // The end of a flow that never started must not open a dialog.
    emit manager->signalDeviceFlowCompleted(ConfirmDialog::Deleted);
    EXPECT_EQ(openDialogs<ConfirmDialog>().size(), 0);

    emit manager->signalDeviceFlowStarted(ConfirmDialog::Restoring);
    // A second start while the dialog is open must reuse it. Its button stays hidden until the
    // flow completes, so the user cannot confirm it before then.
    emit manager->signalDeviceFlowStarted(ConfirmDialog::Deleting);
    ASSERT_EQ(openDialogs<ConfirmDialog>().size(), 1);
    const QPointer dialog(openDialogs<ConfirmDialog>().first());
    EXPECT_FALSE(dialog->findChild<QPushButton*>()->isVisible());

    emit manager->signalDeviceFlowCompleted(ConfirmDialog::Deleted);
    EXPECT_TRUE(dialog->findChild<QPushButton*>()->isVisible());
    click(*dialog, "confirmButton");
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));

    emit manager->signalDeviceFlowStarted(ConfirmDialog::Restoring);
    // A cancelled flow takes its dialog away at once, with no button to press.
    emit manager->signalDeviceFlowCanceled();
    EXPECT_EQ(openDialogs<ConfirmDialog>().size(), 0);
}

TEST_F(MainWindow, ARepeatedPromptOpensOnceAndCanBeWithdrawn)
{
    open();
    for (const auto prompt : {&TarnixDeviceManage::signalDisplayUnplugDeviceDialog,
                              &TarnixDeviceManage::signalDisplayUnsupportedUsbSpeedDialog}) {
        bool withdrawn = false;
        // Runs while the prompt is open, and withdraws it by sending the same signal with false.
        onModal<QDialog>([&](QDialog&) {
            EXPECT_EQ(openDialogs<QDialog>().size(), 1);
            std::invoke(prompt, manager, false);
            withdrawn = true;
        });
        // The first false finds nothing to withdraw and must do no harm; the two requests after it
        // must share one dialog.
        for (const bool shown : {false, true, true})
            std::invoke(prompt, manager, shown);
        EXPECT_TRUE(waitUntil([&] { return withdrawn && openDialogs<QDialog>().isEmpty(); }));
    }
}

TEST_F(MainWindow, EachWakeRestartsUsbOnceAndSleepWaitsForTheDevices)
{
    open({"A"});
    // The log is never cleared, so its counts grow with the rounds. The second wake of a round
    // must add nothing: two rounds with four wakes end at two scheduled reconnects, and the
    // shutdown adds none either.
    for (const int round : {1, 2}) {
        ASSERT_TRUE(loginManager.sleep());
        EXPECT_EQ(log.count("system will sleep"), round);
        loginManager.wake();
        loginManager.wake();
        ASSERT_TRUE(waitUntil([&] { return log.count("recreate USB session") == round; }));
    }
    ASSERT_TRUE(loginManager.shutDown());
    EXPECT_TRUE(log.contains("host power monitor: shutdown or reboot detected"));
    EXPECT_EQ(log.count("schedule USB reconnect"), 2);
}

} // namespace

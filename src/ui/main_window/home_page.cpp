/*
 * Shows either a welcome picture or the list of device cards, with a tool row above and a check
 * list below. The constructor builds the widgets but leaves the texts empty and the page unchosen,
 * so the owner has to call `retranslateUI` and `refresh`. The cards themselves are the shared
 * state: `refresh` reads them from `cardContainer` to pick the page and to show or hide the check
 * list. Link clicks go to the browser, and a problem there leaves as `tipRequested`.
 */
#include "ui/main_window/home_page.h"

#include "core/config_manager.h"
#include "core/product_settings.h"
#include "ui/common/styling.h"
#include "ui/common/web_links.h"
#include "ui/main_window/device_card.h"
#include "ui/main_window/device_card_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace {

// Both the insertion into `m_stack` and `refresh` go by these indexes, so the two must change
// together.
constexpr int kWelcomeIndex = 0;
constexpr int kDeviceListIndex = 1;

QPushButton* makeToolButton(QWidget* parent, const QString& name, const QString& iconPath, int iconSize)
{
    QPushButton* button = makeButton(parent, name, {});
    button->setFixedSize(20, 20);
    button->setIcon(QIcon(iconPath));
    button->setIconSize({iconSize, iconSize});
    return button;
}

QLabel* makeCentredLabel(QWidget* parent, const QString& name, const QRect& geometry)
{
    QLabel* label = makeLabel(parent, name, {}, geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString paragraph(const QString& text, const QString& color)
{
    // The two-argument `arg` fills both places in one pass, so a percent sign with a digit inside
    // the text is not taken for a placeholder. The text is escaped because it may hold a file
    // path, whose ampersands would otherwise be read as HTML.
    return QStringLiteral("<p style=\"font-size:14px; color:%1; margin:0 0 4px 0;\">%2</p>")
        .arg(color, text.toHtmlEscaped());
}

} // namespace

// `m_stack` must be initialised before `m_scrollArea`, which takes it as parent. `cardContainer`
// starts without a parent and gets its owner from `setWidget` below.
HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
    , helpButton(makeToolButton(this, "helpButton", ":/resources/icon/help.png", 16))
    , configButton(makeToolButton(this, "configButton", ":/resources/icon/config.png", 19))
    , cardContainer(new DeviceCardContainer)
    , m_stack(new QStackedWidget(this))
    , m_scrollArea(new QScrollArea(m_stack))
{
    setObjectName("formPage");
    m_scrollArea->setObjectName("scrollArea");
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(cardContainer);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    // A hidden scroll bar still keeps its range and value, and `scrollBy` moves the list through
    // it.
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_stack->setObjectName("mainStackedWidget");
    m_stack->setFixedHeight(470);
    // The welcome page has to go in first: inserting at index 1 into an empty stack would append
    // at 0 and swap the two pages.
    m_stack->insertWidget(kWelcomeIndex, createWelcome());
    m_stack->insertWidget(kDeviceListIndex, m_scrollArea);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(createToolRow());
    layout->addWidget(m_stack);
    // The stretch gives the tip frame all the height that the 50 pixel tool row and the 470 pixel
    // stack leave over.
    layout->addWidget(createTipFrame(), 1);
}

QWidget* HomePage::createToolRow()
{
    auto* frame = new QFrame(this);
    frame->setObjectName("toolFrame");
    frame->setFixedHeight(50);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 35, 0);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(helpButton);
    layout->addWidget(configButton);
    return frame;
}

QWidget* HomePage::createWelcome()
{
    auto* page = new QWidget(m_stack);
    page->setObjectName("page");
    m_welcomeLabel = makeCentredLabel(page, "labelWelcome", {330, 30, 301, 80});
    // No text is set on this label later, so no member keeps it.
    makeCentredLabel(page, "labelLaptop", {360, 110, 240, 200});
    m_plugLabel = makeCentredLabel(page, "labelPlug", {330, 300, 301, 41});
    m_websiteLabel = makeCentredLabel(page, "officialWebsite", {330, 340, 300, 41});
    m_websiteLabel->setTextFormat(Qt::RichText);
    // `QLabel` emits `linkActivated` instead of opening the link itself, as `openExternalLinks` is
    // left off.
    connect(m_websiteLabel, &QLabel::linkActivated, this, [this](const QString& link) {
        openInBrowser(QUrl(link), this, [this](const QString& problem) { emit tipRequested(problem); });
    });
    return page;
}

QWidget* HomePage::createTipFrame()
{
    auto* frame = new QFrame(this);
    frame->setObjectName("tipFrame");
    m_tipLabel = makeLabel(frame, "labelTip", {}, {40, 20, 880, 100});
    m_tipLabel->setWordWrap(true);
    m_tipLabel->setTextFormat(Qt::RichText);
    m_tipLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return frame;
}

void HomePage::refresh()
{
    m_stack->setCurrentIndex(cardContainer->cards().isEmpty() ? kWelcomeIndex : kDeviceListIndex);
    updateTipLabel();
}

void HomePage::updateTipLabel()
{
    const QList<DeviceCard*>& cards = cardContainer->cards();
    // Counts the cards whose `state()` equals `kOffline`. With three cards and one offline the
    // count is 1 and the check list shows; with no cards the count is 0, and the `isEmpty` test
    // below shows it instead.
    const bool stickIsMissing = std::ranges::count(cards, deviceState::kOffline, &DeviceCard::state) > 0;
    m_tipLabel->setVisible(cards.isEmpty() || stickIsMissing);
}

void HomePage::scrollBy(int pixels)
{
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // `setValue` clamps to the bar's range, so a step past either end stops there. Positive pixels
    // move towards the end of the list.
    bar->setValue(bar->value() + pixels);
}

void HomePage::retranslateUI()
{
    m_welcomeLabel->setText(tr("欢迎使用Tarnix"));
    m_plugLabel->setText(tr("请插入Tarnix设备"));

    const QUrl site = webAddress(WebPage::Home);
    m_websiteLabel->setText(linkMarkup(site, tr("更多Tarnix信息 >")));
    // Without a configured site the label would be a link to nowhere, so it is hidden.
    m_websiteLabel->setVisible(!site.isEmpty());

    m_tipLabel->setText(checkList());
}

void HomePage::dropRichTexts()
{
    m_websiteLabel->clear();
    m_tipLabel->clear();
}

QString HomePage::checkList()
{
    // No amount of replugging helps then.
    if (ProductSettings::value("usb/ids").isEmpty()) {
        return paragraph(tr("无法检测设备：未设置 USB 标识"), "#FF3829")
               + paragraph(tr("请在 %1 中设置 usb/ids").arg(ProductSettings::filePath()), "#999999");
    }
    return paragraph(tr("若未检测到设备，请按以下顺序检查"), "#067AFF")
           + paragraph(tr("1、插入Tarnix设备到宿主机USB口"), "#999999")
           + paragraph(tr("2、如超过15秒仍没有连接提示，重新拔插Tarnix设备"), "#999999");
}

/*
 * Drives the cards of the device list through the ConfigManager each is built on: a test sets a
 * state, name or model there and reads the card's widgets, or presses the card's switch and reads
 * the config back. The config outlives its cards, so a second card on it can play the next start.
 * The list tests go through the container, which orders cards by state and removes them by serial
 * number.
 */
#include "core/config_manager.h"
#include "support/widgets/widget_checks.h"
#include "ui/main_window/device_card.h"
#include "ui/main_window/device_card_container.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace deviceState;

namespace {

// The names come out in the order of the list below, which the expected lists must keep. The card
// is not shown, so isVisible() would be false for each control; isVisibleTo() tells which would
// appear with it.
QStringList visibleControls(const DeviceCard& card)
{
    QStringList names;
    for (const QString name : {"insertHintLabel", "moreButton", "shutdownButton", "rebootButton",
                               "enterButton", "addButton", "promptButton"}) {
        if (card.findChild<QWidget*>(name)->isVisibleTo(&card))
            names << name;
    }
    return names;
}

/// Only the press: the card may not live to see a release.
void pressSwitch(const DeviceCard& card)
{
    QTest::mousePress(card.findChild<QWidget*>("compatibilitySwitch"), Qt::LeftButton);
}

TEST(Card, OffersWhatTheStateAllowsAndWarnsOnlyWhileAttached)
{
    ConfigManager config("A");
    config.setNormalShutdownState(false);
    const DeviceCard card(config);
    const struct {
        int state;
        QStringList controls;
        int height;
    } cases[] = {
        {kUnbound, {"addButton", "promptButton"}, 170},
        {kBound, {"moreButton", "shutdownButton", "rebootButton", "enterButton", "promptButton"}, 170},
        {kOffline, {"insertHintLabel", "moreButton"}, 122},
        {99, {"insertHintLabel", "moreButton"}, 122},
    };
    for (const auto& [state, controls, height] : cases) {
        config.setDeviceState(state);
        EXPECT_EQ(visibleControls(card), controls) << state;
        EXPECT_EQ(card.height(), height) << state;
    }

    EXPECT_FALSE(card.shutdownButton->isEnabled() || card.rebootButton->isEnabled());
    config.setOsTransferStart(true);
    EXPECT_TRUE(card.shutdownButton->isEnabled() && card.rebootButton->isEnabled());
}

TEST(Card, ShowsTheNameShortenedAndAsPlainText)
{
    // Ten UTF-16 units fit. Nine digits and the emoji make eleven, as the emoji takes two, and a
    // cut after ten would halve it, so only the nine digits stay before the dots. An empty name
    // falls back on one chosen by the SKU, where case matters.
    const struct {
        QString name, sku, shown;
    } cases[] = {
        {"0123456789", "", "0123456789"},   {"一二三四五六七八九十十", "", "一二三四五六七八九十..."},
        {"012345678😀", "", "012345678..."}, {"<h1>x", "<img src=x>", "<h1>x"},
        {"", "KR01xx1", "TarnVane"},        {"", "kr01xx1", "Tarnix"},
    };
    ConfigManager config("A");
    const DeviceCard card(config);
    EXPECT_EQ(config.getSKU(), "Tarnix K7");
    for (const auto& [name, sku, shown] : cases) {
        config.setDeviceName("other");
        config.setSKU(sku);
        config.setDeviceName(name);
        EXPECT_EQ(card.findChild<QLabel*>("devNameLabel")->text(), shown);
    }
    for (const QLabel* label : card.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->objectName());
}

TEST(Card, AsksBeforeTheCompatibilityModeGoesOnButNotOff)
{
    ConfigManager config("A");
    const DeviceCard card(config);
    onModal<QDialog>(&QDialog::reject);
    pressSwitch(card);
    EXPECT_FALSE(config.getCompatibilityModeInitState());

    onModal<QDialog>(&QDialog::accept);
    pressSwitch(card);
    EXPECT_TRUE(config.getCompatibilityMode());

    // No question is expected here. If one came, this would refuse it, the mode would stay on and
    // the check below would fail.
    onModal<QDialog>(&QDialog::reject);
    pressSwitch(card);
    EXPECT_FALSE(config.getCompatibilityMode());
}

TEST(Card, OneModelStartsInCompatibilityModeUntilTheUserDecides)
{
    ConfigManager config("A");
    config.setSKU("KR11-128");
    pressSwitch(DeviceCard(config));
    EXPECT_TRUE(config.getCompatibilityModeInitState());
    // The press above found the mode on and turned it off; a new card on the same config must
    // respect that choice.
    const DeviceCard nextStart(config);
    EXPECT_FALSE(config.getCompatibilityMode());
}

TEST(Card, CanBeRemovedWhileItsQuestionIsOpen)
{
    ConfigManager config("A");
    DeviceCardContainer container;
    const QPointer card(new DeviceCard(config));
    container.addCard(card);

    onModal<QDialog>([&](QDialog&) { container.onDeviceDeleted("A"); });
    pressSwitch(*card);
    EXPECT_TRUE(card.isNull());
    EXPECT_FALSE(config.getCompatibilityMode());
}

TEST(CardList, NewDevicesComeFirstAndEqualsKeepTheirOrder)
{
    ConfigManager a("A"), b("B"), c("C");
    DeviceCardContainer container;
    for (ConfigManager* config : {&a, &b, &c}) {
        config->setDeviceState(kOffline);
        container.addCard(new DeviceCard(*config));
    }
    container.show();
    // Cards get their places only once events have run. The map sorts by y, so the serials join
    // from top to bottom; two cards at one height would leave a letter out.
    const auto order = [&container] {
        QCoreApplication::processEvents();
        QMap<int, QString> byHeight;
        for (const DeviceCard* card : container.cards())
            byHeight[card->y()] = card->serialNumber();
        return byHeight.values().join("");
    };

    EXPECT_EQ(order(), "ABC");
    b.setDeviceState(kBound);
    c.setDeviceState(kUnbound);
    EXPECT_EQ(order(), "CBA");
    c.setDeviceState(kOffline);
    // C drops behind B, which is bound, but stays ahead of A: equals keep the order they had just
    // before, not the one they were added in.
    EXPECT_EQ(order(), "BCA");
    container.onDeviceDeleted("C");
    container.onDeviceDeleted("unknown");
    EXPECT_EQ(order(), "BA");
}

} // namespace

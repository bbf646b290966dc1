/*
 * Runs a table of texts through UsbId::parse and compares the result with the expected id, or with
 * no value for a text that must be refused.
 */
#include "device/link/usb_context.h"

#include <gtest/gtest.h>

namespace {

TEST(UsbIdText, IsTwoHalvesOfFourHexadecimalDigits)
{
    // Blanks around the text and the case of the digits do not matter, but a blank inside, a sign
    // or a non-ASCII digit spoils it.
    const struct {
        QString text;
        std::optional<UsbId> id;
    } cases[] = {
        {"2207:0006", UsbId{0x2207, 0x0006}},
        {" 1d6B:fFfF\t", UsbId{0x1d6b, 0xffff}},
        {"2207:006", std::nullopt},
        {"22070006", std::nullopt},
        {"2207:0006:1", std::nullopt},
        {"2207 :0006", std::nullopt},
        {"+207:0006", std::nullopt},
        {"0x07:0006", std::nullopt},
        {"22g7:0006", std::nullopt},
        {QString::fromUtf8("22٠7:0006"), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(UsbId::parse(text), id) << qPrintable(text);
}

} // namespace

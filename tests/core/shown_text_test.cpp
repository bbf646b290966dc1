/*
 * Runs shownLine on outside texts paired with their expected results: folded whitespace, dropped
 * control and direction characters, lone surrogates, and the length bound.
 */
#include "core/shown_text.h"
#include "support/support.h"

namespace {

TEST(ShownLine, KeepsAnOutsideTextOnOneLineAndWithinItsBound)
{
    // The bound counts UTF-16 units: 998 x's plus a two-unit emoji make exactly 1000 and stay
    // whole, while 999 plus the emoji make 1001, so the emoji goes entirely.
    const std::pair<QString, QString> cases[] = {
        {"Tarnix 文字 😀", "Tarnix 文字 😀"},
        {"2.0.1\n[forged] second line", "2.0.1 [forged] second line"},
        {"  a\r\n\tb  \u2028\u2029c  ", "a b c"},
        {QString("nul") + QChar(0) + "\x1b[2J\x7f", "nul[2J"},
        {QString::fromUtf16(u"\u202Eevil\u2066 name\u2069"), "evil name"},
        {QString::fromUtf16(u"👨\u200D👩 \u00AD"), QString::fromUtf16(u"👨\u200D👩 \u00AD")},
        {QString(QChar(0xD800)) + "lone" + QChar(0xDC00), "lone"},
        {QString(1200, 'x'), QString(1000, 'x') + "…"},
        {QString(999, 'x') + "😀", QString(999, 'x') + "…"},
        {QString(998, 'x') + "😀", QString(998, 'x') + "😀"},
        {QString(999, 'x') + " y", QString(999, 'x') + "…"},
        {QString(5'000'000, '\n') + "end", "end"},
        {"\n\n", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(shownLine(text), shown) << qPrintable(shown.left(40));
}

} // namespace

/*
 * Checks how ReleaseNotes::parse turns HTML into a flat list of blocks and runs, how it stops at
 * its limits, and how layOut numbers the items. The last test puts oversized and deeply nested
 * notes into a real UpdateDialog and times it. The parser's results are compared as short text
 * made by spelled(), which keeps the expected values readable.
 */
#include "cloud/release_notes.h"
#include "cloud/update_dialog.h"
#include "support/widgets/widget_checks.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QTextBrowser>

namespace {

// What a user takes for a program that has hung.
constexpr auto kFrozen = 5s;

/// The notes in a form that a test can spell: "*bold*", "/italic/", "[text](link)", "|" for a line break,
/// "• " before a bulleted item and "# " before a numbered one.
QString spelled(const ReleaseNotes& notes)
{
    QStringList blocks;
    for (const ReleaseNotes::Block& block : notes.blocks) {
        QString text = block.kind == ReleaseNotes::BlockKind::Bullet     ? "• "
                       : block.kind == ReleaseNotes::BlockKind::Numbered ? "# "
                                                                         : "";
        for (const ReleaseNotes::Run& run : block.runs) {
            // A line break lies within a block, so it is spelled "|" to stay apart from the
            // newline that joins blocks.
            QString piece = QString(run.text).replace(QChar::LineSeparator, '|');
            if (run.italic)
                piece = '/' + piece + '/';
            if (run.bold)
                piece = '*' + piece + '*';
            if (!run.link.isEmpty())
                piece = '[' + piece + "](" + run.link.toString() + ')';
            text += piece;
        }
        blocks << text;
    }
    return blocks.join('\n');
}

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

TEST(ReleaseNotes, KeepOnlyFlatTextWithItsFewTags)
{
    // Unknown tags vanish but their text stays, while the content of scripts, styles and comments
    // goes too. A link survives only as a full http or https address, so "http:x" leaves plain
    // text. Character references that are unknown, lack the semicolon or lie outside Unicode stay
    // as typed. Nested lists are flattened: 500 of them give 499 empty items and a last one with
    // the text.
    const std::pair<QString, QString> cases[] = {
        {"<p>1. Faster start</p><p>2. 修复已知问题</p>", "1. Faster start\n2. 修复已知问题"},
        {"  plain \n text\twith   spaces  ", "plain text with spaces"},
        {"<b>bold</b> <i>it</i> <STRONG><em>both</em></STRONG> <b>open", "*bold* /it/ */both/* *open*"},
        {"line<br>next <br/> last<br>", "line|next|last|"},
        {"<ul><li>one<li>two</ul>after", "• one\n• two\nafter"},
        {"<ol><li>a</li><li><p>b</p> c</li></ol>", "# a\n# b c"},
        {"<ul><li>a<ol><li>b</li></ol></li><li>c</li></ul>", "• a\n• b\n• c"},
        {"<li>lone item", "• lone item"},
        {"<h2>Title</h2>text", "*Title*\ntext"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"<a href='https://example.com/a?b=1&amp;c'>site</a> <a href=\"http://x.org\">x</a>",
         "[site](https://example.com/a?b=1&c) [x](http://x.org)"},
        {"<a href='javascript:alert(1)'>js</a> <a href='file:///etc/passwd'>file</a> <a href='http:x'>h</a>",
         "js file h"},
        {"<script>alert('</p>')</script><style>p{}</style><!-- <b> -->shown<!---->", "shown"},
        {"<img src='https://example.com/a.png' onerror='x()'><link rel=stylesheet href='/dev/zero'>", ""},
        {"&lt;b&gt; &amp; &#20013;&#x6587; &bogus; &#0; &#x110000; &amp",
         "<b> & 中文 &bogus; &#0; &#x110000; &amp"},
        {QString::fromUtf16(u"a\u202Eb\u0007c&#8232;d\u2029e"), "abcde"},
        {"a < b > c <3 </ d", "a < b > c <3 </ d"},
        {"<p title='a > b'>quoted</p><unknown attr>tag</unknown>", "quoted\ntag"},
        {repeated("<table><tr><td>", 3000) + "deep", "deep"},
        {repeated("<ul><li>", 500) + "x", repeated("• \n", 499) + "• x"},
    };
    for (const auto& [html, shown] : cases)
        EXPECT_EQ(spelled(ReleaseNotes::parse(html)), shown) << qPrintable(html.left(80));
}

TEST(ReleaseNotes, EndAtTheirBoundsAndSayThatTheyDo)
{
    const auto text = [](const ReleaseNotes& notes) {
        QString whole;
        for (const ReleaseNotes::Block& block : notes.blocks) {
            for (const ReleaseNotes::Run& run : block.runs)
                whole += run.text;
        }
        return whole;
    };
    const QString longest(ReleaseNotes::kMaxLength, 'a');
    const ReleaseNotes whole = ReleaseNotes::parse(longest);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(text(whole), longest);
    // Text longer than one block may be is split, and each block after the first is marked as a
    // continuation.
    EXPECT_TRUE(std::ranges::all_of(whole.blocks.sliced(1), &ReleaseNotes::Block::continued));

    // One unit is left below the limit but the emoji needs two, so it is dropped whole and the
    // text ends one short of the limit.
    const ReleaseNotes beyond = ReleaseNotes::parse(longest.chopped(1) + "😀 beyond");
    EXPECT_TRUE(beyond.cut);
    EXPECT_EQ(text(beyond), longest.chopped(1));

    // Each piece is repeated just up to its limit and then once more. The second piece makes two
    // runs, one bold and one plain, so half of kMaxRuns is enough to reach the bound.
    for (const auto& [piece, count] : {std::pair{"<p>x</p>", ReleaseNotes::kMaxBlocks},
                                       std::pair{"<b>x</b>y", ReleaseNotes::kMaxRuns / 2}}) {
        EXPECT_FALSE(ReleaseNotes::parse(repeated(piece, int(count))).cut) << piece;
        EXPECT_TRUE(ReleaseNotes::parse(repeated(piece, int(count) + 1)).cut) << piece;
    }
}

TEST(ReleaseNotes, NumberTheItemsOfEachListFromOne)
{
    // One character more than a block holds, so this item is split in two. The second part gets a
    // tab but no number, and the next item is still 2.
    const QString longItem(ReleaseNotes::kMaxBlockLength + 1, 'l');
    const ReleaseNotes notes = ReleaseNotes::parse("<ol><li>a<li>b</ol><ol><li>c<ol><li>d</ol><li>e</ol>"
                                                   "<p>x</p><ol><li>"
                                                   + longItem + "<li>f</ol><ul><li>g</ul><ol><li>h</ol>");
    QTextDocument document;
    notes.layOut(document);
    // The nested item d counts on in the list around it, so c, d and e are 1, 2 and 3. A paragraph
    // or a bulleted list in between makes the next numbered list start at 1 again.
    const QString numbered
        = "1.\ta\n2.\tb\n1.\tc\n2.\td\n3.\te\nx\n1.\t" + longItem.chopped(1) + "\n\tl\n2.\tf\n";
    EXPECT_EQ(document.toPlainText(), numbered + "•\tg\n1.\th");
}

/// Notes that once froze the dialog, or brought the program down.
TEST(ReleaseNotes, ShowHostileNotesInTheDialogAtOnce)
{
    useApplicationStyle();
    // The divisors are the lengths of the repeated pieces, 28 for the link for example, so those
    // sources are about kMaxLength characters long, tags included.
    const std::pair<const char*, QString> cases[] = {
        {"20 nested tables", repeated("<table><tr><td>", 20) + "x"},
        {"3000 nested tables", repeated("<table><tr><td>", 3000) + "x"},
        {"20000 nested lists", repeated("<ul><li>", 20000)},
        {"30 M characters", QString(30'000'000, 'x')},
        {"one long word", QString(ReleaseNotes::kMaxLength, 'x')},
        {"many breaks", repeated("<br>", ReleaseNotes::kMaxLength / 4)},
        {"many paragraphs", repeated("<p>x</p>", ReleaseNotes::kMaxLength / 8)},
        {"many items", repeated("<li>", ReleaseNotes::kMaxLength / 4)},
        {"many links", repeated("<a href='https://a.b/'>x</a>", ReleaseNotes::kMaxLength / 28)},
        {"many formats", repeated("<b>x</b><i>y</i>", ReleaseNotes::kMaxLength / 16)},
    };
    for (const auto& [name, notes] : cases) {
        // The time starts before the dialog is built, so it covers parsing, layout and painting
        // together. grab() draws the dialog in full before the time is checked.
        const QDeadlineTimer frozen(kFrozen);
        UpdateDialog dialog;
        dialog.setVersionTag("9.0.0");
        dialog.setDescriptionHtml(notes);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << name;
        dialog.grab();
        EXPECT_FALSE(frozen.hasExpired()) << name;
        const QTextDocument* shown = child<QTextBrowser>(dialog, "notesBrowser")->document();
        // With a block separator and an item mark for each block.
        EXPECT_LE(shown->characterCount(), ReleaseNotes::kMaxLength + 3 * ReleaseNotes::kMaxBlocks) << name;
    }
}

} // namespace

/*
 * Turns the HTML of release notes into a flat list of blocks and runs, and lays that list out in a
 * text document. parse() bounds the input and hands it to NotesReader, which walks it once: tags
 * change the current format and list state, and text goes character by character through append(),
 * which stamps that state on the runs. endBlock() moves a finished block into the result. Reaching
 * a limit on blocks or runs sets cut, which stops the reading. layOut() then builds formats and
 * list marks itself, so the HTML never reaches the document.
 */
#include "cloud/release_notes.h"

#include "core/shown_text.h"

#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

using BlockKind = ReleaseNotes::BlockKind;

constexpr QChar kLineBreak = QChar::LineSeparator;
constexpr qsizetype kLongestReference = 10; // "&#x10FFFF;"
constexpr qreal kParagraphSpacing = 6;
constexpr qreal kItemSpacing = 2;
constexpr qreal kItemIndent = 16;
constexpr QColor kLinkColour(0x06, 0x7A, 0xFF); // the dialog's blue

// Their text is not for the reader.
constexpr std::array<QStringView, 7> kHiddenElements{u"script",   u"style",  u"head",  u"title",
                                                     u"template", u"iframe", u"object"};
// Each begins a paragraph of its own.
constexpr std::array<QStringView, 20> kBlockElements{
    u"p",      u"div", u"table", u"tr", u"blockquote", u"section", u"article", u"header", u"footer", u"pre",
    u"center", u"dl",  u"dt",    u"dd", u"hr",         u"address", u"main",    u"nav",    u"figure", u"form"};
constexpr std::array<QStringView, 6> kHeadings{u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"};

template <size_t size>
bool isOneOf(QStringView name, const std::array<QStringView, size>& names)
{
    return std::ranges::find(names, name) != names.end();
}

bool isSpace(QChar character)
{
    // The no-break space U+00A0 does not count, so one decoded from "&nbsp;" survives the
    // collapsing of spaces.
    return character == u' ' || character == u'\t' || character == u'\n' || character == u'\r'
           || character == u'\f';
}

/// Characters that would break lines, turn the text's direction or stand for nothing.
bool isHidden(QChar character)
{
    const char16_t code = character.unicode();
    return (character.category() == QChar::Other_Control && !isSpace(character))
           || code == QChar::LineSeparator || code == QChar::ParagraphSeparator || isDirectionControl(code);
}

struct Tag {
    QString name; ///< in lower case
    bool closing = false;
    QString href;
};

/// Reads the notes from left to right, one tag or one piece of text at a time.
class NotesReader {
public:
    explicit NotesReader(QStringView html)
        : m_html(html)
    {
    }

    ReleaseNotes read()
    {
        while (m_at < m_html.size() && !m_notes.cut) {
            // Each branch must move m_at ahead, or the loop would not end. A "<" as the very last
            // character goes to readText(), so readMarkup() can count on a character after it.
            if (m_html[m_at] == u'<' && m_at + 1 < m_html.size())
                readMarkup();
            else
                readText();
        }
        endBlock();
        return std::move(m_notes);
    }

private:
    void readMarkup()
    {
        const QStringView rest = m_html.sliced(m_at);
        if (rest.startsWith(u"<!--"))
            return skipPast(u"-->");
        if (rest[1] == u'!' || rest[1] == u'?')
            return skipPast(u">");
        // A "<" that starts no tag is text: in "a < b" a space follows it, so the sign is shown
        // and reading goes on behind it.
        if (!rest[1].isLetter() && !(rest[1] == u'/' && rest.size() > 2 && rest[2].isLetter())) {
            addText(u"<");
            ++m_at;
            return;
        }
        const Tag tag = readTag();
        // The closing tag's name is searched first and its ">" after that, so a space between the
        // two does no harm.
        if (!tag.closing && isOneOf(tag.name, kHiddenElements))
            return skipPast(QString("</" + tag.name), u">");
        apply(tag);
    }

    Tag readTag()
    {
        Tag tag;
        ++m_at;
        if (m_html[m_at] == u'/') {
            tag.closing = true;
            ++m_at;
        }
        const qsizetype nameStart = m_at;
        while (m_at < m_html.size() && m_html[m_at].isLetterOrNumber())
            ++m_at;
        tag.name = m_html.sliced(nameStart, m_at - nameStart).toString().toLower();
        readAttributes(tag);
        return tag;
    }

    /// Keeps only the link's address, and moves past the tag's end.
    void readAttributes(Tag& tag)
    {
        // The input's end stops this too, since the bound in parse() can fall within a tag.
        while (m_at < m_html.size() && m_html[m_at] != u'>') {
            if (isSpace(m_html[m_at]) || m_html[m_at] == u'/') {
                ++m_at;
                continue;
            }
            const qsizetype nameStart = m_at;
            while (m_at < m_html.size() && !isSpace(m_html[m_at]) && m_html[m_at] != u'='
                   && m_html[m_at] != u'>')
                ++m_at;
            const QStringView name = m_html.sliced(nameStart, m_at - nameStart);
            if (m_at < m_html.size() && m_html[m_at] == u'=') {
                ++m_at;
                const QString value = readAttributeValue();
                if (name.compare(u"href", Qt::CaseInsensitive) == 0)
                    tag.href = value;
            }
        }
        ++m_at;
    }

    QString readAttributeValue()
    {
        if (m_at >= m_html.size())
            return {};
        const QChar quote = m_html[m_at];
        qsizetype start = m_at;
        if (quote == u'"' || quote == u'\'') {
            const qsizetype end = m_html.indexOf(quote, ++start);
            m_at = end < 0 ? m_html.size() : end + 1;
            return decodeEntities(m_html.sliced(start, (end < 0 ? m_html.size() : end) - start));
        }
        while (m_at < m_html.size() && !isSpace(m_html[m_at]) && m_html[m_at] != u'>')
            ++m_at;
        return decodeEntities(m_html.sliced(start, m_at - start));
    }

    void skipPast(QStringView end, QStringView thenPast = {})
    {
        // Without a match the rest is dropped: an unclosed comment hides all that follows it.
        const qsizetype found = m_html.indexOf(end, m_at, Qt::CaseInsensitive);
        m_at = found < 0 ? m_html.size() : found + end.size();
        if (!thenPast.isEmpty() && found >= 0)
            skipPast(thenPast);
    }

    void apply(const Tag& tag)
    {
        const QStringView name = tag.name;
        const int step = tag.closing ? -1 : 1;
        if (name == u"br") {
            addText(QStringView(&kLineBreak, 1));
        } else if (name == u"b" || name == u"strong") {
            // Counted, so that in nested bold tags the inner closing tag does not end the outer
            // one. The lower bound of 0 keeps a stray closing tag from cancelling the next opening
            // one.
            m_bold = std::max(0, m_bold + step);
        } else if (name == u"i" || name == u"em") {
            m_italic = std::max(0, m_italic + step);
        } else if (name == u"a") {
            m_link = tag.closing ? QUrl() : webLink(tag.href);
        } else if (name == u"ul" || name == u"ol") {
            applyList(tag);
        } else if (name == u"li") {
            // A closing tag does nothing here: the next item or the end of the list closes the
            // block. An item outside a list gets a bullet.
            if (!tag.closing) {
                startBlock(m_listDepth > 0 ? m_listKind : BlockKind::Bullet);
                m_block.startsList = std::exchange(m_listStarts, false);
            }
        } else if (name == u"td" || name == u"th") {
            addSpace();
        } else if (isOneOf(name, kHeadings)) {
            applyBlock();
            m_bold = std::max(0, m_bold + step);
        } else if (isOneOf(name, kBlockElements)) {
            applyBlock();
        }
    }

    /// Lists nested in one another are shown as one.
    void applyList(const Tag& tag)
    {
        if (tag.closing) {
            // Closing the outermost list starts a paragraph, or text behind the list would be
            // added to its last item. Surplus closing tags leave the depth at 0.
            if (m_listDepth > 0 && --m_listDepth == 0)
                startBlock(BlockKind::Paragraph);
            return;
        }
        // The outermost list alone sets the kind. A numbered list with the items A and C, and a
        // bullet list holding B between them, gives 1. A, 2. B, 3. C.
        if (m_listDepth++ == 0) {
            m_listKind = tag.name == u"ol" ? BlockKind::Numbered : BlockKind::Bullet;
            m_listStarts = true;
        }
    }

    /// Within a list, a paragraph goes on in its item.
    void applyBlock()
    {
        if (m_listDepth > 0)
            addSpace();
        else
            startBlock(BlockKind::Paragraph);
    }

    static QUrl webLink(const QString& href)
    {
        const QUrl link(href.trimmed(), QUrl::StrictMode);
        if (link.isValid() && (link.scheme() == u"https" || link.scheme() == u"http")
            && !link.host().isEmpty())
            return link;
        return {};
    }

    void readText()
    {
        // The search starts one character on, since the current one may be a final "<"; finding
        // that one again would give an empty text and no progress.
        const qsizetype end = m_html.indexOf(u'<', m_at + 1);
        const qsizetype stop = end < 0 ? m_html.size() : end;
        QString text = decodeEntities(m_html.sliced(m_at, stop - m_at));
        // Filtering comes after decoding, so that references are caught as well: "&#8232;" names
        // U+2028 and is removed here, which leaves the br tag as the one source of kLineBreak.
        text.removeIf(isHidden);
        addText(text);
        m_at = stop;
    }

    /// Runs of spaces become one, as in a browser. The text holds no hidden character but the breaks of
    /// `<br>`.
    void addText(QStringView text)
    {
        for (const QChar character : text) {
            if (isSpace(character)) {
                addSpace();
            } else {
                // A space before the break would hang at the line's end; one after it is refused
                // by addSpace().
                if (character == kLineBreak)
                    dropTrailingSpace();
                append(character);
            }
        }
    }

    /// Only between words: neither at the start of a block or a line, nor after another space.
    void addSpace()
    {
        const QChar last = lastCharacter();
        if (!last.isNull() && last != u' ' && last != kLineBreak)
            append(u' ');
    }

    void dropTrailingSpace()
    {
        if (lastCharacter() != u' ')
            return;
        m_block.runs.last().text.chop(1);
        --m_blockLength;
        if (m_block.runs.last().text.isEmpty())
            m_block.runs.removeLast();
    }

    // Null for an empty block. back() needs text in the last run, which holds because append()
    // adds a run together with its first character and dropTrailingSpace() removes an emptied one.
    QChar lastCharacter() const { return m_block.runs.isEmpty() ? QChar() : m_block.runs.last().text.back(); }

    void append(QChar character)
    {
        // read() looks at the flag between pieces of text, so the remaining characters of the
        // current piece are refused here.
        if (m_notes.cut)
            return;
        // A block of 2500 letters becomes three, of 1000, 1000 and 500, the last two continued.
        // endBlock() clears m_block, so the kind is kept aside, while startsList stays false and
        // the numbering runs on.
        if (m_blockLength == ReleaseNotes::kMaxBlockLength) {
            const BlockKind kind = m_block.kind;
            endBlock();
            m_block.kind = kind;
            m_block.continued = true;
        }
        ++m_blockLength;
        const bool bold = m_bold > 0;
        const bool italic = m_italic > 0;
        // A run ends where the format changes: a plain "a" followed by a bold "b" makes two. A new
        // block holds no run yet, so its first character opens one.
        if (m_block.runs.isEmpty() || m_block.runs.last().bold != bold || m_block.runs.last().italic != italic
            || m_block.runs.last().link != m_link) {
            // Counted over all blocks together; the 2001st run ends the notes.
            if (++m_runs > ReleaseNotes::kMaxRuns) {
                m_notes.cut = true;
                return;
            }
            m_block.runs.append({.bold = bold, .italic = italic, .link = m_link});
        }
        m_block.runs.last().text += character;
    }

    void startBlock(BlockKind kind)
    {
        endBlock();
        m_block.kind = kind;
    }

    /// An empty paragraph is dropped; an empty item is kept, as the reader sees its mark.
    void endBlock()
    {
        dropTrailingSpace();
        if (m_block.runs.isEmpty() && m_block.kind == BlockKind::Paragraph) {
            // nothing to show
        } else if (m_notes.blocks.size() == ReleaseNotes::kMaxBlocks) {
            // Set by the first block that finds no place, so notes of exactly 1000 blocks are not
            // marked as cut.
            m_notes.cut = true;
        } else {
            m_notes.blocks.append(std::move(m_block));
        }
        m_block = {};
        m_blockLength = 0;
    }

    static QString decodeEntities(QStringView text);

    const QStringView m_html;
    qsizetype m_at = 0;
    ReleaseNotes m_notes;
    ReleaseNotes::Block m_block;
    int m_bold = 0;
    int m_italic = 0;
    int m_listDepth = 0;
    BlockKind m_listKind = BlockKind::Bullet;
    bool m_listStarts = false; ///< until the list's first item
    qsizetype m_blockLength = 0;
    qsizetype m_runs = 0;
    QUrl m_link;
};

/// The character that a reference such as "&#8212;" or "&#x2014;" names, if it names one.
std::optional<char32_t> numericReference(QStringView digits)
{
    bool ok = false;
    const uint code = digits.startsWith(u'x', Qt::CaseInsensitive) ? digits.sliced(1).toUInt(&ok, 16)
                                                                   : digits.toUInt(&ok, 10);
    // Zero, surrogates and values above U+10FFFF name no character, so "&#xD800;" stays as it was
    // written. Missing digits already fail in toUInt().
    if (!ok || code == 0 || code > 0x10FFFF || QChar::isSurrogate(code))
        return std::nullopt;
    return char32_t(code);
}

QString NotesReader::decodeEntities(QStringView text)
{
    static const std::pair<QStringView, QChar> kNamed[] = {
        {u"amp", u'&'},  {u"lt", u'<'},    {u"gt", u'>'},
        {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", QChar(0xA0)},
    };
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        // No reference is longer, and looking further would make a text of many "&" slow.
        const qsizetype window = std::min<qsizetype>(kLongestReference, text.size() - at);
        const qsizetype end = text[at] == u'&' ? text.sliced(at, window).indexOf(u';') : -1;
        if (end < 0) {
            decoded += text[at];
            continue;
        }
        // In "&amp;" the semicolon is at 4, so the name is the 3 characters after the "&".
        const QStringView name = text.sliced(at + 1, end - 1);
        const auto named = std::ranges::find(kNamed, name, &std::pair<QStringView, QChar>::first);
        if (named != std::end(kNamed)) {
            decoded += named->second;
        } else if (const auto code
                   = name.startsWith(u'#') ? numericReference(name.sliced(1)) : std::nullopt) {
            decoded += QString::fromUcs4(&*code, 1);
        } else {
            decoded += text[at];
            continue;
        }
        // Moves to the semicolon, and the loop's own step passes it. What was decoded is not
        // looked at again: "&amp;lt;" gives "&lt;" and not "<".
        at += end;
    }
    return decoded;
}

/// Items carry their marks as text, hanging left of the item's lines: a document's own lists number
/// their items anew for every item that is added, so that many items take minutes. A block that another
/// continues has no space below it.
void insertBlock(QTextCursor& cursor, bool first, BlockKind kind, bool continuedBelow)
{
    QTextBlockFormat format;
    format.setBottomMargin(continuedBelow                 ? 0
                           : kind == BlockKind::Paragraph ? kParagraphSpacing
                                                          : kItemSpacing);
    // Margin, indent and tab stop share one width: the lines move in by 16, the first goes back by
    // 16 to make room for the mark, and the tab separates the mark from the text.
    if (kind != BlockKind::Paragraph) {
        format.setLeftMargin(kItemIndent);
        format.setTextIndent(-kItemIndent);
        format.setTabPositions({QTextOption::Tab(kItemIndent, QTextOption::LeftTab)});
    }
    // A cleared document still has one empty block; inserting another would leave a blank line on
    // top.
    if (first)
        cursor.setBlockFormat(format);
    else
        cursor.insertBlock(format);
}

QTextCharFormat runFormat(const ReleaseNotes::Run& run)
{
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    if (!run.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(run.link.toString(QUrl::FullyEncoded));
        format.setForeground(kLinkColour);
        format.setFontUnderline(true);
    }
    return format;
}

} // namespace

ReleaseNotes ReleaseNotes::parse(QStringView html)
{
    qsizetype length = std::min(html.size(), kMaxLength);
    // The bound may split a surrogate pair, so a lone first half is left out too. Here length
    // equals kMaxLength, which keeps the index valid.
    if (length < html.size() && html[length - 1].isHighSurrogate())
        --length;
    ReleaseNotes notes = NotesReader(html.first(length)).read();
    notes.cut = notes.cut || length < html.size();
    return notes;
}

void ReleaseNotes::layOut(QTextDocument& document) const
{
    document.clear();
    QTextCursor cursor(&document);
    // Groups the insertions into one change, so that the document is not laid out anew after each
    // of them.
    cursor.beginEditBlock();
    int number = 0;
    for (qsizetype index = 0; index < blocks.size(); ++index) {
        const Block& block = blocks[index];
        const bool continuedBelow = index + 1 < blocks.size() && blocks[index + 1].continued;
        insertBlock(cursor, index == 0, block.kind, continuedBelow);
        // A paragraph, a bullet or a new list sets the count back to 0, and the increment below
        // makes a first numbered item 1. A continued block leaves the count alone, as it shows no
        // number.
        if (block.kind != BlockKind::Numbered || block.startsList)
            number = 0;
        if (block.kind == BlockKind::Numbered && !block.continued)
            ++number;
        // A continued item gets the tab without a mark, so its text lines up with the part above.
        // The empty format keeps the mark free of the bold or the link of the run before it.
        if (block.continued && block.kind != BlockKind::Paragraph)
            cursor.insertText(u"\t"_s, QTextCharFormat());
        else if (block.kind == BlockKind::Bullet)
            cursor.insertText(u"•\t"_s, QTextCharFormat());
        else if (block.kind == BlockKind::Numbered)
            cursor.insertText(QString::number(number) + u".\t"_s, QTextCharFormat());
        for (const Run& run : block.runs)
            cursor.insertText(run.text, runFormat(run));
    }
    if (cut)
        cursor.insertText(u"…"_s, QTextCharFormat());
    cursor.endEditBlock();
}

#pragma once

#include <QList>
#include <QUrl>

class QTextDocument;

/// What the release notes' HTML may show: paragraphs, line breaks, bold, italics, one level of lists and
/// web links. Every other tag is dropped and its text kept, so nothing nests; the text of scripts, styles
/// and comments goes too. The server does not sign the notes, so they are read as a stranger's text.
struct ReleaseNotes {
    /// Characters of HTML; what lies beyond is left out.
    static constexpr qsizetype kMaxLength = 64 * 1024;
    /// What a layout costs grows with the blocks, the length of each and the changes of format, far beyond
    /// what the notes' small box can show anyway; so a longer block goes on in the next, and beyond the last
    /// block or run the notes end.
    static constexpr qsizetype kMaxBlocks = 1000;
    static constexpr qsizetype kMaxBlockLength = 1000;
    static constexpr qsizetype kMaxRuns = 2000;

    struct Run {
        QString text; ///< U+2028 breaks the line
        bool bold = false;
        bool italic = false;
        QUrl link; ///< http or https, or none
    };
    enum class BlockKind { Paragraph, Bullet, Numbered };
    struct Block {
        BlockKind kind = BlockKind::Paragraph;
        QList<Run> runs;
        bool continued = false;  ///< goes on from the block before, which reached `kMaxBlockLength`
        bool startsList = false; ///< the first item of a list, numbered from 1 again
    };

    QList<Block> blocks;
    bool cut = false; ///< the notes went beyond one of the bounds

    static ReleaseNotes parse(QStringView html);
    /// Replaces what the document holds.
    void layOut(QTextDocument& document) const;
};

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
    };

    QList<Block> blocks;
    bool cut = false; ///< the HTML was longer than `kMaxLength`

    static ReleaseNotes parse(QStringView html);
    /// Replaces what the document holds.
    void layOut(QTextDocument& document) const;
};

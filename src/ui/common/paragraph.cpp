/*
 * Replaces a document's content with text in one font, colour and line spacing.
 */
#include "ui/common/paragraph.h"

#include "ui/common/styling.h"

#include <QTextCursor>
#include <QTextDocument>

void setParagraph(QTextDocument& document, const QString& text, int pixelSize, const QColor& color)
{
    constexpr int kLineHeightPercent = 150;

    document.clear();
    document.setDefaultFont(uiFont(pixelSize));

    QTextBlockFormat spacing;
    spacing.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    QTextCharFormat ink;
    ink.setForeground(color);

    QTextCursor cursor(&document);
    // The spacing goes on the empty first block before the text, so that blocks begun by line
    // breaks take it over.
    cursor.mergeBlockFormat(spacing);
    cursor.insertText(text, ink);
}

#pragma once

class QColor;
class QString;
class QTextDocument;

/// Fills `document` with plain `text` in the interface font, at one and a half line spacing.
void setParagraph(QTextDocument& document, const QString& text, int pixelSize, const QColor& color);

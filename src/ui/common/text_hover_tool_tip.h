#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QTextDocument;

/// A dark explanation with an arrow that points at a widget. Its owner shows it; it hides itself
/// when the user presses elsewhere or leaves the window.
class TextHoverToolTip : public QWidget {
    Q_OBJECT

public:
    /// `arrowEdge` is the tooltip's edge that faces the target, if the screen has room that way.
    TextHoverToolTip(const QString& text, Qt::Edge arrowEdge, QWidget* parent = nullptr);

    /// Plain text. "\n" breaks the line only while there is a highlight.
    void setText(const QString& text);

    /// Sets every occurrence of `phrase` in bold, whatever its case.
    void addHighlight(const QString& phrase);
    void clearHighlights();

    void showForTarget(QWidget* target);
    void hideTip();

    QSize sizeHint() const override;

public slots:
    void updateText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutDocument(QTextDocument& document, int width) const;
    bool dismisses(const QObject* watched, const QEvent* event) const;

    QString m_text;
    QStringList m_highlights;
    Qt::Edge m_arrowEdge;
    Qt::Edge m_shownEdge;
    QPointer<QWidget> m_target;
};

#pragma once

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

class QPushButton;

/// A one-line message that fades in, stays for a while and fades out. With a close button it is
/// dark and can draw a box around a part of its text; without one it is light.
class TextToolTip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QString text READ text)

public:
    explicit TextToolTip(QWidget* parent = nullptr, bool hasCloseButton = false);

    /// Makes the bubble a native window inside its parent's window, above every native window there, as a
    /// picture's is: no window manager places or stacks it. Being opaque, it is cut to its rounded card, and
    /// its text fades in and out on it.
    void embedInParent();

    /// `anchor` is the middle of the bubble's top edge on the screen, or in the parent of an embedded
    /// bubble. `displayMs` counts from the start of the fade-in.
    void showTip(const QString& text, QPoint anchor, int fadeInMs, int displayMs,
                 const QString& highlight = {});
    /// Moves the bubble that shows to `anchor`, as in showTip.
    void pointAt(QPoint anchor);
    bool isShowing() const { return m_showing; }
    QString text() const { return m_text; }

    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);

public slots:
    void hideTip();
    void startFadeOut();
    void finishFadeOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createCloseButton();
    bool hasHighlight() const;
    QSize bubbleSize() const;
    QPoint positionFor(QPoint anchor) const;
    void fade(float from, float to, int durationMs);
    void drawHighlightedText(QPainter& painter, const QRect& area) const;
    qreal cornerRadius() const { return m_closeButton ? 12 : 8; }

    QString m_text;
    QString m_highlight;
    bool m_showing = false;
    bool m_embedded = false;
    float m_opacity = 1;
    QTimer m_hideTimer;
    QPropertyAnimation m_fade;
    QPushButton* m_closeButton = nullptr;
};

#pragma once

#include <QImage>
#include <QPolygonF>
#include <QSet>
#include <QStringList>

class QPainter;

/// What the stick shows: a clock, the keys that it was sent, and where it was last touched.
class HomeScreen {
public:
    /// `position` runs from 0 to 1 over the screen as it is streamed, whichever way it is turned.
    void touch(QPointF position, bool beginsStroke, bool down);
    void key(int code, bool down);

    QString typedText() const { return m_text; }

    /// Upright for somebody who has turned the picture clockwise by `rotation`.
    void paint(QImage& image, int rotation) const;

private:
    void paintClock(QPainter& painter, const QRectF& area) const;
    void paintKeys(QPainter& painter, const QRectF& card) const;
    void paintTouch(QPainter& painter, QSizeF size) const;

    QPolygonF m_stroke;
    bool m_touching = false;
    QString m_text;
    QStringList m_recentKeys;
    QSet<int> m_heldKeys;
};

#pragma once

#include <QImage>
#include <QPolygonF>
#include <QSet>
#include <QStringList>

class QDateTime;
class QPainter;

/// What the stick shows: a clock, the keys that it was sent, and where it was last touched.
class HomeScreen {
public:
    /// `position` runs from 0 to 1 over the screen as it is streamed, whichever way it is turned.
    void touch(QPointF position, bool beginsStroke, bool down);
    void key(int code, bool down);

    QString typedText() const { return m_text; }

    /// Upright for somebody who has turned the picture clockwise by `rotation`. Leaves `image` as it is if it
    /// still holds what the last call painted and nothing on the screen has changed since; says whether it
    /// painted.
    bool paint(QImage& image, int rotation);

private:
    /// What a picture shows beyond the state above, which marks itself changed.
    struct Painted {
        qint64 image = 0; ///< The cache key of the image once painted, which any later change to it moves.
        int rotation = 0;
        QString clock;
        bool operator==(const Painted&) const = default;
    };

    void paintAll(QImage& image, int rotation, const QDateTime& now) const;
    void paintClock(QPainter& painter, const QRectF& area, const QDateTime& now) const;
    void paintKeys(QPainter& painter, const QRectF& card) const;
    void paintTouch(QPainter& painter, QSizeF size) const;

    QPolygonF m_stroke;
    bool m_touching = false;
    QString m_text;
    QStringList m_recentKeys;
    QSet<int> m_heldKeys;
    bool m_changed = true;
    Painted m_painted;
};

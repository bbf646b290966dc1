#pragma once

#include <QImage>
#include <QVariantAnimation>

class QPainter;
class QWidget;

/// The frosted glass behind a widget: a blurred snapshot that fades over to the next one.
class BlurredBackdrop {
public:
    /// `widget` is repainted whenever the backdrop changes.
    explicit BlurredBackdrop(QWidget* widget);

    void setSnapshot(const QImage& snapshot, bool animate);
    void paint(QPainter& painter, const QRectF& area) const;

private:
    QWidget* const m_widget;
    QImage m_current;
    QImage m_previous; // only during a fade
    QVariantAnimation m_fade;
};

#pragma once

#include <QObject>

/// Stands in for translucency on a desktop without a compositor, where corners and shadows would show black:
/// it cuts a window to the shape that it paints. What remains of a shadow becomes a grey outline.
class WindowCutout : public QObject {
public:
    /// Becomes a child of `window`, whose shape may change only with its size or while it is hidden.
    explicit WindowCutout(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateShape();
    QRegion paintedShape();
    void paintBackdrop();

    QWidget* m_window;
    bool m_cut = false;
};

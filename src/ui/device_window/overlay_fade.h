#pragma once

#include <QVariantAnimation>

class QWidget;

/// Cross-fades from one overlay window to another.
class OverlayFade : public QObject {
    Q_OBJECT

public:
    OverlayFade();

    /// Shows `to` at once, and hides `from` at the end.
    void start(QWidget* from, QWidget* to);
    /// Cuts a running fade short, with the same outcome.
    void finish();

signals:
    void finished();

private:
    void setProgress(double progress);

    QVariantAnimation m_animation;
    QWidget* m_from = nullptr; // both are null between fades
    QWidget* m_to = nullptr;
};

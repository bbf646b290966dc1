#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

class Carousel;
class QLabel;
class QProgressBar;

/// What a device window shows while the device boots or installs an update: pages of introduction, and
/// a progress bar that is an estimate by time alone.
class SplashPage : public QWidget {
    Q_OBJECT

public:
    explicit SplashPage(QWidget* parent = nullptr);

    /// An update takes longer, and shows a warning not to power off.
    void setBootMode(bool normalBoot);
    void startLoading();
    void stopLoading();

public slots:
    void retranslateUI();
    void onLoadingTimeout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addPage(bool withLogo);

    Carousel* m_carousel;
    QProgressBar* m_progressBar;
    QLabel* m_otaLabel;
    QList<QLabel*> m_pageTexts;
    QPixmap m_glow;
    QTimer m_progressTimer;
    std::chrono::milliseconds m_duration;
    std::chrono::milliseconds m_elapsed{};
};

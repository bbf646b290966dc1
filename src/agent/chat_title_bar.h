#pragma once

#include <QLabel>

#include <optional>

class QMovie;
class QPushButton;

/// The chat window's title bar, which also holds the window's mode. Docked, it only reports drags.
/// Detached (drag enabled), it moves, minimises and maximises its window and gives it limits of its own.
class TarnVaneChatTitleBar : public QLabel {
    Q_OBJECT

public:
    explicit TarnVaneChatTitleBar(QWidget* parent = nullptr);

    bool isDragEnabled() const { return m_dragEnabled; }
    void setDragEnabled(bool enabled);
    void setGatewayConnected(bool connected);
    void setCreditText(const QString& text);
    void setTaskRunning(bool running);
    void retranslateUi();

signals:
    void sigCloseButtonClicked();
    void sigDragStarted();
    void sigDragMoved();
    void sigDragFinished();
    void sigFollowHostDragStarted(QPoint globalPos);
    void sigFollowHostDragMoved(QPoint globalPos);
    void sigFollowHostDragFinished();
    void sigDragEnabledChanged(bool enabled);
    void sigTaskStatusButtonClicked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct SizeLimits {
        QSize minimum;
        QSize maximum;
    };

    QLayout* createStatusLabels();
    QPushButton* addWindowButton(const QString& objectName, const QString& iconName);
    void fitGatewayText();
    void loadTaskAnimation();
    void showAnimationFrame();

    void applyDetachedLimits();
    void toggleMaximized();
    void setNormalGeometry(std::optional<QRect> geometry);
    void moveWindowTo(QPoint cursor);

    QPushButton* m_taskStatusButton;
    QMovie* m_taskAnimation = nullptr;
    QLabel* m_gatewayDot = nullptr;
    QLabel* m_gatewayText = nullptr;
    QLabel* m_creditCaption = nullptr;
    QLabel* m_creditValue = nullptr;
    QPushButton* m_detachButton = nullptr;
    QPushButton* m_maximizeButton = nullptr;
    QPushButton* m_minimizeButton = nullptr;
    QPushButton* m_closeButton = nullptr;

    bool m_gatewayConnected = false;
    bool m_dragEnabled = false;
    std::optional<QPoint> m_dragOffset; // from the window's corner, while a drag lasts
    std::optional<SizeLimits> m_dockedLimits;
    std::optional<QRect> m_normalGeometry; // while maximised
};

#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

#include <array>
#include <optional>

class QMouseEvent;
class TarnVaneChatTitleBar;

/// Stands in for the system frame that the chat window lacks: draws its border, resizes it at the edges
/// and keeps it on its screen while it is detached. Docked, only the right edge can be dragged.
class ChatFrame : public QObject {
    Q_OBJECT

public:
    ChatFrame(QWidget* window, TarnVaneChatTitleBar* titleBar);

    bool isTitleDragActive() const { return m_titleDragActive; }
    void layoutEdgeHandles();
    /// Waits for the end of a drag by the title bar.
    void scheduleFitToScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Side {
        Qt::Edge edge;
        QWidget* handle = nullptr;
        QWidget* border = nullptr;
    };
    struct EdgeDrag {
        Qt::Edge edge;
        QPoint pressPos;
        QRect startGeometry;
    };

    QWidget* createEdgeHandle(Qt::Edge edge);
    bool isDetached() const;
    bool isResizable(Qt::Edge edge) const;
    bool handleEdgeHandleEvent(Qt::Edge edge, const QMouseEvent& event);
    void applyEdgeResize(QPoint globalPos);
    void onModeChanged(bool detached);
    void setTitleDragActive(bool active);
    void fitToScreen();

    QWidget* const m_window;
    const TarnVaneChatTitleBar* const m_titleBar;
    std::array<Side, 4> m_sides{{{Qt::LeftEdge}, {Qt::RightEdge}, {Qt::TopEdge}, {Qt::BottomEdge}}};
    QWidget* const m_titleSeparator;
    std::optional<EdgeDrag> m_edgeDrag;

    QTimer m_screenFitTimer;
    QSize m_detachedSize; // what the user chose; the window returns to it when there is room again
    bool m_titleDragActive = false;
    bool m_screenFitPending = false;
};

#pragma once

#include <QObject>
#include <QRect>

#include <array>
#include <optional>

class OsFormUi;
class WindowGeometry;

/// Stands in for the system frame that a device window lacks: draws its border, moves it by the menu
/// bar and resizes it at the edges. A `point` is relative to the window.
class WindowFrame : public QObject {
    Q_OBJECT

public:
    WindowFrame(OsFormUi& ui, const WindowGeometry& geometry);

    /// The edges of `window` whose resize border holds the point.
    static Qt::Edges edgesAt(const QWidget& window, QPoint point);
    bool isOnResizeBorder(QPoint point) const;
    bool isDragging() const { return m_drag.has_value(); }
    bool isResizing() const { return m_drag && m_drag->edges; }

    /// Starts a resize on the border or a move on the menu bar. False anywhere else.
    bool beginDrag(QPoint point, QPoint globalPoint);
    /// Starts a move from any point, for a docked window that drags this one along.
    void beginMove(QPoint globalPoint);
    void continueDrag(QPoint globalPoint);
    void endDrag();
    void updateCursor(QPoint point);
    /// Lays the hairline round the window, which full screen leaves out.
    void layOutBorder();

signals:
    void dragStarted();
    void dragFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Drag {
        Qt::Edges edges; // none for a move
        QPoint pressPoint;
        QRect startGeometry;
    };

    void start(Qt::Edges edges, QPoint globalPoint);

    OsFormUi& m_ui;
    QWidget* m_window;
    const WindowGeometry& m_geometry;
    std::array<QWidget*, 4> m_borderLines{};
    std::optional<Drag> m_drag;
};

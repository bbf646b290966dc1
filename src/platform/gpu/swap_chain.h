#pragma once

#include "platform/gpu/gpu_result.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class QWindow;

namespace platform {

class GpuDevice;

/// A double-buffered window that a `GpuDevice` draws into, laid over the top left of another window.
/// It lets input through, and stays hidden until something is presented. GUI thread.
class SwapChain : public QObject {
    Q_OBJECT

public:
    ~SwapChain() override;

    GpuResult create(const GpuDevice& device, QWindow* parent, QSize pixels);
    GpuResult resizeBuffers(QSize pixels);
    /// Uncovers the parent until the next presentation.
    void hide();

    QSize bufferSize() const { return m_bufferSize; }
    /// Null once the native window is gone, as it is when its parent's was destroyed.
    QWindow* window() const;

signals:
    /// The window system has dropped the picture: present it again.
    void exposed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> m_window;
    QSize m_bufferSize;
};

} // namespace platform

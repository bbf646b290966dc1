#pragma once

#include "platform/gpu/swap_chain.h"

#include <QTimer>
#include <QWidget>

#include <memory>

/// Keeps a swap chain on a widget's native window, with buffers of the widget's size in pixels. GUI thread.
///
/// Buffers shrink at once but grow only after a pause, so that a drag does not reallocate them at every step.
class SwapChainHost : public QObject {
    Q_OBJECT

public:
    explicit SwapChainHost(QWidget* widget);

    /// The swap chain for the next frame, created or resized as needed. Null on failure.
    platform::SwapChain* acquire(const platform::GpuDevice& device);
    /// Null when there is none.
    platform::SwapChain* swapChain() const { return m_swapChain.get(); }
    void releaseSwapChain();

    QSize physicalPixelSize() const;
    void scheduleSwapChainResize(QSize size, bool immediate);
    bool hasPendingSize() const { return m_pendingSize.isValid(); }
    void applyPendingResize();

signals:
    /// The swap chain has lost its picture, or is due to be resized, which `acquire` does.
    void redrawNeeded();

private:
    void createSwapChain(const platform::GpuDevice& device);
    void resizeSwapChainBuffers(QSize size);
    void cancelResize();

    QWidget* const m_widget;
    std::unique_ptr<platform::SwapChain> m_swapChain;
    WId m_swapChainWindow = 0;
    QSize m_sizedWidgetSize; // the widget's logical size when the buffers were last sized
    QSize m_pendingSize;
    bool m_resizePending = false; // the pending size is due
    QTimer m_resizeTimer;
};

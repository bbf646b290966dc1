#include "media/gpu_log.h"

#include <QDebug>

#include <utility>

using platform::GpuResult;

void logD3D11Failure(const char* what, GpuResult result)
{
    static std::pair<QByteArray, GpuResult> last;
    const std::pair<QByteArray, GpuResult> failure(what, result);
    if (std::exchange(last, failure) == failure)
        return;

    QDebug line = qWarning().noquote() << "VideoRenderWidget D3D11 failed:" << what;
    if (result != GpuResult::Ok)
        line << "hr" << QString("0x%1").arg(quint32(result), 8, 16, QChar('0'));
}

bool gpuSucceeded(GpuResult result, const char* what)
{
    if (result != GpuResult::Ok)
        logD3D11Failure(what, result);
    return result == GpuResult::Ok;
}

#pragma once

#include "binder/binder_host_object.h"
#include "binder/binder_proxy.h"

#include <map>
#include <memory>

class CameraSession;
class ConfigManager;
struct CameraRequest;

/// Lends the host's cameras to the device. A start or a stop is answered at once, and carried out on
/// the thread that made this object; the device learns the outcome only from the packets.
class ICamCtrl : public BinderHostObject {
    Q_OBJECT

public:
    ICamCtrl(BinderPtr binder, const ConfigManager* config);
    ~ICamCtrl() override;

    /// Fails when there is no camera.
    QByteArray queryCamInfo() const;
    void startCam(int32_t cid, const QString& cameraId, int32_t streamWidth, int32_t streamHeight,
                  int32_t fps, int32_t streamImageFormat);
    /// An empty id means the first camera in use.
    void stopCam(const QString& cameraId);

signals:
    /// `timestamp` is in milliseconds since 1970, and `flag` 1 for a key frame.
    void h264DataReady(int32_t cid, quint64 timestamp, uint32_t flag, const QByteArray& h264Data);

private:
    static const InterfaceTable kTable;

    void startSession(const CameraRequest& request);
    void stopSession(const QString& cameraId);

    const ConfigManager* const m_config;
    /// By camera id; also those being prepared.
    std::map<QString, std::unique_ptr<CameraSession>> m_sessions;
};

/// The device service "cameraService".
class ICamService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    void setCtrlCallback(ICamCtrl* ctrl, bool granted) const { invokeRemoteVoid(1, ctrl, granted); }
    void onError() const { invokeRemoteVoid(2); }
    void onPermissionGranted() const { invokeRemoteVoid(3); }
};

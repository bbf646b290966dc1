#pragma once

#include "binder/binder_host_object.h"
#include "services/files/flash_transfer_session.h"

#include <mutex>

class HostMetadata : public BinderRecord {
public:
    static constexpr auto kWireName = "7a2f9c5e80b3d7194628af0bc7e9d25801f3c7a92b406e8d173fa52c90e68b1d";

    QString kind;
    qint64 availableBytes = 0;

protected:
    QVariantList fields() const override { return {kind, availableBytes}; }
};

class ConfigManager;

/// Opens file transfers for the device, one at a time: a new one ends the one before it.
/// "Export" and "import" are seen from the device.
class IFlashTransferProvider : public BinderHostObject {
    Q_OBJECT

public:
    /// `config` tells where the user's choice of a folder starts, and must outlive the endpoint's session.
    IFlashTransferProvider(QSharedPointer<VBinder> binder, TransferChooser chooser,
                           const ConfigManager* config);
    ~IFlashTransferProvider() override;

private:
    static const InterfaceTable kTable;

    QSharedPointer<IFlashTransferSession> openExportSession()
    {
        return openSession(IFlashTransferSession::Mode::Receive);
    }
    QSharedPointer<IFlashTransferSession> openImportSession()
    {
        return openSession(IFlashTransferSession::Mode::Send);
    }
    /// The free space where the files of an export go.
    HostMetadata getHostMetadata();

    QSharedPointer<IFlashTransferSession> openSession(IFlashTransferSession::Mode mode);
    void endSession();
    QString receivingFolder();

    const TransferChooser m_chooser;
    const ConfigManager* const m_config;
    std::mutex m_mutex; ///< Guards m_session.
    QSharedPointer<IFlashTransferSession> m_session;
};

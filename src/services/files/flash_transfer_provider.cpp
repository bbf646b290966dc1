#include "services/files/flash_transfer_provider.h"

#include "binder/vbinder.h"
#include "core/config_manager.h"
#include "platform/files.h"

#include <QDebug>

const InterfaceTable IFlashTransferProvider::kTable{
    .descriptor = "1e8d4270c953b6fa081792d5e6c1a47f290b8e3c71d6052a4f8590cb1e73264d",
    .functions = {
        {1, &IFlashTransferProvider::openExportSession},
        {2, &IFlashTransferProvider::openImportSession},
        {3, &IFlashTransferProvider::getHostMetadata},
    },
};

IFlashTransferProvider::IFlashTransferProvider(QSharedPointer<VBinder> binder, TransferChooser chooser,
                                               const ConfigManager* config)
    : BinderHostObject(std::move(binder), kTable)
    , m_chooser(std::move(chooser))
    , m_config(config)
{
}

IFlashTransferProvider::~IFlashTransferProvider()
{
    endSession();
}

HostMetadata IFlashTransferProvider::getHostMetadata()
{
    qInfo() << "= transfer get host meta data =";
    HostMetadata host;
    host.kind = QStringLiteral("desktop-win"); // the one kind of desktop host that devices know
    host.availableBytes = platform::availableBytes(receivingFolder());
    return host;
}

QString IFlashTransferProvider::receivingFolder()
{
    const std::lock_guard lock(m_mutex);
    const QString chosen = m_session ? m_session->receivingFolder() : QString();
    // Until the user has chosen, the folder that the choice starts from.
    return chosen.isEmpty() ? m_config->getTransferPath() : chosen;
}

QSharedPointer<IFlashTransferSession> IFlashTransferProvider::openSession(IFlashTransferSession::Mode mode)
{
    const std::lock_guard lock(m_mutex);
    endSession();
    m_session = makeBinderObject<IFlashTransferSession>(binder(), m_chooser, mode);
    return m_session;
}

void IFlashTransferProvider::endSession()
{
    // Dropping it is not enough: a call that waits for the user would keep it alive.
    if (const auto session = std::exchange(m_session, nullptr)) {
        binder()->releaseObject(session->objectId(), false);
        session->close();
    }
}

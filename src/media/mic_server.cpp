#include "media/mic_server.h"

#include "media/mic_server_thread.h"

MicServer::MicServer()
    : m_thread(std::make_unique<MicServerThread>())
{
    connect(m_thread.get(), &MicServerThread::sigPacketReady, this, &MicServer::sigPacketReady);
    m_thread->setObjectName("tarnix-mic");
    m_thread->start();
}

MicServer::~MicServer() = default;

void MicServer::onInputDeviceChanged(QSharedPointer<const QAudioDevice> device)
{
    QMetaObject::invokeMethod(m_thread.get(),
                              [thread = m_thread.get(), device] { thread->onInputDeviceChanged(device); });
}

void MicServer::onMicStateChanged(bool enable)
{
    QMetaObject::invokeMethod(m_thread.get(),
                              [thread = m_thread.get(), enable] { thread->onMicStateChanged(enable); });
}

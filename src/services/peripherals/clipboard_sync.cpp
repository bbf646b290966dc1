#include "services/peripherals/clipboard_sync.h"

#include "core/config_manager.h"

#include <QDebug>

namespace {

const char* yesOrNo(bool value)
{
    return value ? "Yes" : "No";
}

} // namespace

const InterfaceTable IClipboardCtrl::kTable{
    .descriptor = "com.varnel.vorda.clipboard.IClipboardCtrl",
    .revision = ReferenceRevision{1},
    .order = CallOrder::Arrival,
    .functions = {
        {1, &IClipboardCtrl::enableClientClipboard},
        {2, &IClipboardCtrl::enableOSClipboard},
        {3, &IClipboardCtrl::receiveOSText},
    },
};

IClipboardCtrl::IClipboardCtrl(BinderPtr binder)
    : BinderHostObject(std::move(binder), kTable)
{
}

void IClipboardCtrl::enableClientClipboard(bool enable)
{
    qInfo() << "set host Enable or not Clipboard" << yesOrNo(enable);
    emit enableClipboard(enable);
}

void IClipboardCtrl::enableOSClipboard(bool enable)
{
    qInfo() << "device enable or not Clipboard" << yesOrNo(enable);
}

void IClipboardCtrl::receiveOSText(const QString& text)
{
    // The text itself may be a password.
    qInfo() << "receive device clipboard text ===" << text.size() << "characters";
}

IClipboardService::IClipboardService(BinderPtr binder, qint64 handle, const ConfigManager* config)
    : BinderProxy(std::move(binder), handle)
    , m_config(config)
{
    connect(m_clipboard.get(), &HostClipboard::contentRead, this, &IClipboardService::sendHostText,
            Qt::QueuedConnection);
    connect(m_clipboard.get(), &HostClipboard::caughtUp, this, &IClipboardService::fetchDeviceText,
            Qt::QueuedConnection);
}

void IClipboardService::enableClientClipboard(bool enable)
{
    invokeRemoteVoid(3, enable);
    // The switch is in the device window, so the gain of the focus came while it was off.
    if (enable && m_focused)
        m_clipboard->read();
}

void IClipboardService::onOsPageFocusChangeSlot(bool focused)
{
    m_focused = focused;
    if (!m_config->getClipboardState())
        return;
    // A loss must not overtake the gain before it, or the device's old text would replace the host's new one.
    if (focused)
        m_clipboard->read();
    else
        m_clipboard->catchUp();
}

bool IClipboardService::crosses(const QString& text)
{
    if (text.size() > kMaxTextLength) {
        qInfo("Leaving a clipboard text that is not shared: it has %lld characters",
              static_cast<long long>(text.size()));
        return false;
    }
    if (text.contains(QChar::Null)) {
        qInfo("Leaving a clipboard text that is not shared: it holds a NUL character");
        return false;
    }
    return !text.isEmpty();
}

void IClipboardService::sendHostText(const HostClipboard::Content& content)
{
    if (!m_config->getClipboardState() || content == m_lastSent || !crosses(content.text))
        return;
    qInfo("set device's Clipboard text");
    m_lastSent = content;
    sendClientText(content.text);
}

void IClipboardService::fetchDeviceText()
{
    if (!m_config->getClipboardState())
        return;
    const QString text = queryOSClipboard();
    if (text == m_lastSent.text || !crosses(text))
        return;
    qInfo("set host's Clipboard text");
    m_clipboard->write(text);
}

#pragma once

#include "binder/binder_host_object.h"
#include "binder/binder_proxy.h"
#include "services/peripherals/host_clipboard.h"

class ConfigManager;

/// What the device tells the host about its clipboard.
class IClipboardCtrl : public BinderHostObject {
    Q_OBJECT

public:
    explicit IClipboardCtrl(BinderPtr binder);

    void enableClientClipboard(bool enable);
    void enableOSClipboard(bool enable);
    void receiveOSText(const QString& text);

signals:
    /// The device asks for sharing to be switched. Emitted on a pool thread.
    void enableClipboard(bool enable);

private:
    static const InterfaceTable kTable;
};

/// The device service "clipboardService", and the exchange of text with it: the host's goes over when
/// the device window gains the focus, and the device's comes back when it loses it. Nothing crosses
/// while the settings' switch is off. Used on the thread that made it.
class IClipboardService : public BinderProxy {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxTextLength
        = 100000; ///< UTF-16 code units; a longer text stays where it is

    IClipboardService(BinderPtr binder, qint64 handle, const ConfigManager* config);

    void setCtrlCallback(IClipboardCtrl* ctrl) const { invokeRemoteVoid(1, ctrl); }
    void sendClientText(const QString& text) const { invokeRemoteVoid(2, text); }
    void enableClientClipboard(bool enable);
    QString queryOSClipboard() const { return invokeRemote<QString>(4).value_or(QString()); }

public slots:
    void onOsPageFocusChangeSlot(bool focused);

    /// Whether a text may go to the other side, either way. A NUL would end it early for many programs,
    /// and so show one text and paste another.
    static bool crosses(const QString& text);

private:
    void sendHostText(const HostClipboard::Content& content);
    void fetchDeviceText();

    const ConfigManager* const m_config;
    const std::shared_ptr<HostClipboard> m_clipboard = HostClipboard::create();
    HostClipboard::Content m_lastSent;
    bool m_focused = false;
};

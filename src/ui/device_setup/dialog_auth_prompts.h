#pragma once

#include "device/security/auth_prompts.h"

#include <QObject>

/// Puts the questions of an authentication flow to the user in modal dialogs. GUI thread.
class DialogAuthPrompts : public QObject, public AuthPrompts {
    Q_OBJECT

public:
    SeedInputResult askProductKey(const ProductKeyRequest& request) override;
    std::optional<safe_bytes> askAddKey(bool afterWrongKey) override;
    std::optional<QString> askDeviceName(const QString& defaultName) override;
    void showNotice(const QString& title, const QString& text) override;

    void dismiss() override { emit dismissed(); }
    void raiseProductKeyPage() override { emit raiseRequested(); }

signals:
    void dismissed();
    void raiseRequested();
};

#pragma once

#include "device/security/auth_prompts.h"

#include <QStringList>

#include <functional>

/// A user who gives the listed answers in turn, and cancels when a list runs out.
class ScriptedPrompts : public AuthPrompts {
public:
    SeedInputResult askProductKey(const ProductKeyRequest& request) override;
    std::optional<safe_bytes> askAddKey(bool afterWrongKey) override;
    std::optional<QString> askDeviceName(const QString& defaultName) override;
    void showNotice(const QString& title, const QString& text) override;
    void dismiss() override { seen += "dismiss"; }
    void raiseProductKeyPage() override { seen += "raise"; }

    QStringList productKeys; ///< hexadecimal
    QStringList addKeys;
    QStringList names;
    /// Runs while each prompt is open, with its entry of `seen`.
    std::function<void(const QString& prompt)> whileOpen;

    /// "key", "reset key", "add key", "add key again", "name", "dismiss", "raise", or the text of a notice.
    QStringList seen;

private:
    std::optional<QString> answer(const QString& prompt, QStringList& answers);
};

#pragma once

#include "core/safe_bytes.h"

#include <QString>

#include <optional>

/// How the product-key page ended.
struct SeedInputResult {
    enum Code : int {
        KeyGiven = 0,
        Cancelled = 1,
        KeyEmpty = 2,
        CameraDenied = 3,
        NoCamera = 4,
        ImageNotLoadable = 5,
        NoCodeInImage = 6,
    };

    int result = Cancelled;
    safe_bytes key;
};

struct ProductKeyRequest {
    QString serialNumber;
    QString title; ///< With `tip`, replaces the page's own texts. Both are empty when a stick is added.
    QString tip;
};

/// What the authentication flow asks of the user. Each flow has its own, calls it on the GUI thread only,
/// and has one prompt open at a time. Every prompt is modal and returns once it has closed.
class AuthPrompts {
public:
    virtual ~AuthPrompts() = default;

    virtual SeedInputResult askProductKey(const ProductKeyRequest& request) = 0;
    /// Empty when the user cancels.
    virtual std::optional<safe_bytes> askAddKey(bool afterWrongKey) = 0;
    /// Empty when the user cancels.
    virtual std::optional<QString> askDeviceName(const QString& defaultName) = 0;
    /// Information with a single button. The texts are translated already.
    virtual void showNotice(const QString& title, const QString& text) = 0;

    /// Ends the open prompt or notice as if cancelled. Called from inside that prompt's event loop.
    virtual void dismiss() = 0;
    /// Brings the product-key page to the front if it is open.
    virtual void raiseProductKeyPage() = 0;
};

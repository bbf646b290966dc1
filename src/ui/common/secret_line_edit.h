#pragma once

#include "core/safe_bytes.h"

#include <QLineEdit>

/// A field for a password or key, which overwrites its text before it lets go of it.
class SecretLineEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
    ~SecretLineEdit() override;

    /// The text in UTF-8, made without an intermediate copy.
    safe_bytes secret() const;

    /// Empties the field. Unlike clear(), this cannot be undone.
    void wipe();
};

#pragma once

#include <QMetaType>

/// The kinds of device password. The values cross the wire and prefix the password when it is hashed.
enum class PasswordType { None = 0, Text = 1, Pin = 2, Pattern = 3 };

constexpr bool isValidPasswordType(PasswordType type)
{
    return type == PasswordType::Text || type == PasswordType::Pin || type == PasswordType::Pattern;
}

Q_DECLARE_METATYPE(PasswordType)

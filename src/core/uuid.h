#pragma once

#include <QUuid>

/// A new random UUID in lower case, without braces.
inline QString createUuidString(bool removeHyphens = false)
{
    return QUuid::createUuid().toString(removeHyphens ? QUuid::Id128 : QUuid::WithoutBraces);
}

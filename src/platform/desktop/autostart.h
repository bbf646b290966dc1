#pragma once

#include <QStringList>

namespace platform {

/// Has the desktop run `program` at every login of this user, replacing an earlier entry called `name`.
/// The arguments must be single words. False when the entry could not be written.
bool addLoginEntry(const QString& name, const QString& program, const QStringList& arguments);

/// True when no entry called `name` remains.
bool removeLoginEntry(const QString& name);

} // namespace platform

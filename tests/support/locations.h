#pragma once

#include <QJsonObject>
#include <QString>

/// A path below the project's root.
QString sourcePath(const QString& relative);

/// A program of this build, such as "Tarnix".
QString programPath(const QString& name);

/// The content of a file of tests/vectors, such as "binder.json".
QJsonObject vectorFile(const QString& name);

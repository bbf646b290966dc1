#pragma once

#include <QStringList>

struct RunResult {
    int exitCode = -1; ///< -1 when it did not start, crashed or did not end
    QByteArray output;
    QByteArray errors;

    bool succeeded() const { return exitCode == 0; }
};

/// Runs a program to its end while the event loop goes on.
RunResult run(const QString& program, const QStringList& arguments = {}, const QByteArray& input = {});

#pragma once

#include "binder/transfer_types.h"

#include <QStringList>

#include <functional>
#include <stop_token>

/// What the user is asked to choose for a file transfer.
struct TransferChoice {
    bool wantsFolder = false; ///< One folder, as opposed to any number of files.
    QString filter;           ///< In the form of QFileDialog.
    bool isExport = false;    ///< The choice receives the device's files, so it must be writable.

    static TransferChoice forType(const FlashTransferFileChooserType& type, bool isExport);
};

/// Shows the dialog and gives the chosen paths, or none. Called on the GUI thread.
using TransferChooser = std::function<QStringList(const TransferChoice&)>;

/// Runs the chooser on the GUI thread and waits, on another, for its answer or for `stop`.
QStringList askOnGuiThread(const TransferChooser& chooser, const TransferChoice& choice,
                           const std::stop_token& stop);

#include "ui/device_window/transfer_path_chooser.h"

#include "core/config_manager.h"
#include "core/paths.h"
#include "ui/device_window/folder_warning.h"

#include <QMessageBox>
#include <QScopeGuard>

TransferPathChooser::TransferPathChooser(QWidget* window, ConfigManager& config)
    : m_window(window)
    , m_config(config)
{
}

QStringList TransferPathChooser::choose(QFileDialog::Options options, const QString& filter, bool isExport)
{
    if (std::exchange(m_open, true))
        return {};
    const QPointer self(this);
    const auto markClosed = qScopeGuard([&self] {
        if (self)
            self->m_open = false;
    });

    const QPointer dialog = createDialog(options, filter);
    m_dialog = dialog.data();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog) // the stick can be pulled while the dialog is open
        return {};
    dialog->deleteLater();
    const QStringList paths = accepted ? dialog->selectedFiles() : QStringList();
    if (paths.isEmpty())
        return {};

    const QString folder = options.testFlag(QFileDialog::ShowDirsOnly)
                               ? paths.first()
                               : QFileInfo(paths.first()).absolutePath();
    if (isExport && !isDirectoryWritable(folder)) {
        m_dialog = createReadOnlyFolderWarning(m_window);
        m_dialog->exec();
        return {};
    }
    m_config.setTransferPath(folder);
    return paths;
}

void TransferPathChooser::cancel()
{
    if (m_dialog)
        m_dialog->reject();
}

QFileDialog* TransferPathChooser::createDialog(QFileDialog::Options options, const QString& filter) const
{
    if (options.testFlag(QFileDialog::ShowDirsOnly)) {
        auto* dialog = new QFileDialog(m_window, tr("选择文件夹"), m_config.getTransferPath());
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOptions(options);
        return dialog;
    }
    auto* dialog = new QFileDialog(m_window, tr("选择文件"), m_config.getTransferPath(), filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return dialog;
}

#pragma once

#include <QFileDialog>
#include <QPointer>

class ConfigManager;

/// Lets the user pick the files or the folder of a flash transfer. GUI thread.
class TransferPathChooser : public QObject {
    Q_OBJECT

public:
    TransferPathChooser(QWidget* window, ConfigManager& config);

    /// Waits for the user in a nested event loop, during which the chooser may be deleted. Empty when
    /// nothing was chosen, when an export folder is not writable, and while another choice is open.
    QStringList choose(QFileDialog::Options options, const QString& filter, bool isExport);
    /// Ends the open choice with an empty answer.
    void cancel();
    bool isOpen() const { return m_open; }

private:
    QFileDialog* createDialog(QFileDialog::Options options, const QString& filter) const;

    QWidget* m_window;
    ConfigManager& m_config;
    QPointer<QDialog> m_dialog;
    bool m_open = false;
};

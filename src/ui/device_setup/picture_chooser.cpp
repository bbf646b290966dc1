#include "ui/device_setup/picture_chooser.h"

#include "ui/common/scoped_dialog.h"

#include <QFileDialog>

QString choosePicture(QDialog* owner, const QString& caption, QString filter)
{
    // Qt reads a closing semicolon as part of the last pattern, which then matches no file.
    if (filter.endsWith(';'))
        filter.chop(1);

    ScopedDialog<QFileDialog> chooser(owner, caption, QDir::homePath(), filter);
    chooser->setFileMode(QFileDialog::ExistingFile);
    QObject::connect(owner, &QDialog::finished, chooser.get(), &QDialog::reject);
    return chooser.execAccepted() ? chooser->selectedFiles().value(0) : QString();
}

#include "ui/device_window/folder_warning.h"

#include <QCoreApplication>
#include <QMessageBox>

QMessageBox* createReadOnlyFolderWarning(QWidget* parent)
{
    const QString title = QCoreApplication::translate("FolderWarning", "警告");
    const QString text = QCoreApplication::translate(
        "FolderWarning",
        "当前文件夹为只读或权限受限，无法保存。请选择有写入权限的文件夹，或以管理员身份运行Tarnix。");
    auto* warning = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    QObject::connect(warning, &QDialog::finished, warning, &QObject::deleteLater);
    return warning;
}

#include "ui/device_window/share_switch.h"

#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/paths.h"
#include "ui/common/styling.h"
#include "ui/common/switch_button.h"
#include "ui/device_window/folder_warning.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

ShareSwitch::ShareSwitch(ConfigManager* config, QWidget* parent)
    : ArrorWidget(parent)
    , m_config(config)
    , m_textLabel(makeLabel(this, "shareLabel", "common", {20, kArrowHeight + 90, 120, 22}))
    , m_switch(new SwitchButton(this))
    , m_shareState(config->getShareFolderState())
{
    setFixedSize(220, 155);
    QLabel* icon = makeLabel(this, "shareIcon", {}, {15, kArrowHeight + 20, 66, 66});
    icon->setPixmap(artwork(":/resources/icon/shareIcon.png", icon->size()));
    icon->setAlignment(Qt::AlignCenter);
    icon->setCursor(Qt::PointingHandCursor);
    icon->installEventFilter(this);
    m_switch->setGeometry(152, kArrowHeight + 20, 44, 24);
    addCloseButton({164, kArrowHeight + 92});
    showState();
    retranslateUI();

    connect(m_switch, &SwitchButton::statusChanged, this, &ShareSwitch::setShareState);
    connect(this, &ShareSwitch::shareStateChanged, this, &ShareSwitch::shareSettings);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &ShareSwitch::retranslateUI);
}

void ShareSwitch::setShareState(bool state)
{
    if (std::exchange(m_shareState, state) != state)
        emit shareStateChanged(state);
}

void ShareSwitch::closeDialogs()
{
    if (m_dialog)
        m_dialog->reject();
}

void ShareSwitch::retranslateUI()
{
    m_textLabel->setText(tr("共享文件夹"));
}

bool ShareSwitch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        chooseFolder();
    return false;
}

void ShareSwitch::shareSettings(bool state)
{
    showState();
    emit shareFolderSwitch(state);
}

void ShareSwitch::showState()
{
    m_switch->setStateWithSize(m_shareState, m_switch->width(), m_switch->height());
}

QWidget* ShareSwitch::dialogParent()
{
    // The popup closes as the dialog takes the pointer; the window that it belongs to holds the dialog.
    return parentWidget() ? parentWidget() : this;
}

// Without a nested event loop: the stick can be pulled, and the popup deleted, while the chooser is open.
void ShareSwitch::chooseFolder()
{
    hide();
    auto* chooser = new QFileDialog(dialogParent(), tr("选择文件夹"), m_config->getShareFolderDefaultPath());
    m_dialog = chooser;
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    chooser->setModal(true);
    connect(chooser, &QDialog::accepted, this,
            [this, chooser] { takeFolder(chooser->selectedFiles().value(0)); });
    connect(chooser, &QDialog::finished, chooser, &QObject::deleteLater);
    chooser->show();
}

void ShareSwitch::takeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    if (!isDirectoryWritable(folder)) {
        QMessageBox* warning = createReadOnlyFolderWarning(dialogParent());
        m_dialog = warning;
        warning->show();
    } else if (folder != m_config->getShareFolderPath()) {
        m_config->setShareFolderPath(folder);
        m_config->setShareFolderDefaultPath(folder);
    }
}

#include "cloud/picture_add_box_widget.h"

#include "cloud/picture_widget.h"
#include "ui/common/nm_dialog.h"
#include "ui/device_setup/picture_chooser.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

constexpr int kMaxPictures = 4;
constexpr int kTileSide = 64;

} // namespace

PictureAddBoxWidget::PictureAddBoxWidget(QWidget* parent)
    : QWidget(parent)
    , m_addButton(new QToolButton(this))
    , m_layout(new QHBoxLayout(this))
{
    setFixedHeight(kTileSide);
    m_addButton->setObjectName("addButton");
    m_addButton->setProperty("button-type", "insertImage");
    m_addButton->setIcon(QIcon(":/resources/icon/PictureAdd.png"));
    m_addButton->setIconSize({14, 14});
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_addButton->setFocusPolicy(Qt::NoFocus);
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFixedSize(kTileSide, kTileSide);

    m_layout->setContentsMargins({});
    m_layout->setSpacing(16);
    m_layout->addWidget(m_addButton);
    m_layout->addStretch();
    updateAddButton();
    connect(m_addButton, &QToolButton::clicked, this, &PictureAddBoxWidget::onPictureAdd);
}

QStringList PictureAddBoxWidget::picturePaths() const
{
    QStringList paths;
    for (const PictureWidget* picture : m_pictures)
        paths.append(picture->picturePath());
    return paths;
}

void PictureAddBoxWidget::onPictureAdd()
{
    if (m_pictures.size() >= kMaxPictures)
        return;
    const QString path = choosePicture(qobject_cast<QDialog*>(window()), tr("请选择图片"),
                                       "image(*.png *.jpg *.jpeg *.svg *.webp *.tif *tiff)");
    if (path.isEmpty() || addPicture(path))
        return;

    NmDialog notice(nullptr, NmDialog::Caution, NmDialog::ConfirmOnly);
    notice.setTitleText(tr("提示"));
    notice.setContentText(tr("无法读取该图片"));
    notice.exec();
}

bool PictureAddBoxWidget::addPicture(const QString& path)
{
    if (m_pictures.size() >= kMaxPictures || picturePaths().contains(path))
        return true;
    auto* thumbnail = new PictureWidget(this, static_cast<int>(m_pictures.size()), kTileSide, kTileSide);
    if (!thumbnail->setPicturePath(path)) {
        delete thumbnail;
        return false;
    }
    connect(thumbnail, &PictureWidget::sigClosePicture, this, &PictureAddBoxWidget::onClosePicture);
    m_pictures.append(thumbnail);
    m_layout->insertWidget(0, thumbnail);
    thumbnail->show();
    updateAddButton();
    return true;
}

void PictureAddBoxWidget::onClosePicture(PictureWidget* thumbnail)
{
    m_pictures.removeAll(thumbnail);
    thumbnail->hide();
    updateAddButton();
}

void PictureAddBoxWidget::updateAddButton()
{
    m_addButton->setText(QString("%1/%2").arg(m_pictures.size()).arg(kMaxPictures));
    m_addButton->setVisible(m_pictures.size() < kMaxPictures);
}

/*
 * Shows one picture as a thumbnail of fixed size, with a small button that removes it.
 * setPicturePath() reads the whole file at once, so the stored bytes and the pixmap that
 * paintEvent() draws come from the same read. A click on the button tells the owner first and
 * leaves the deletion to the event loop.
 */
#include "cloud/picture_widget.h"

#include "ui/common/styling.h"

#include <QFile>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kRemoveButtonSide = 16;

} // namespace

PictureWidget::PictureWidget(QWidget* parent, int ordinal, int width, int height)
    : QWidget(parent)
    , m_removeButton(makeButton(this, "removeButton", "removeImage",
                                {width - kRemoveButtonSide, 0, kRemoveButtonSide, kRemoveButtonSide}))
{
    setObjectName("picture" + QString::number(ordinal));
    setFixedSize(width, height);
    m_removeButton->setIcon(QIcon(":/resources/icon/removeAddedImage.png"));
    m_removeButton->setIconSize({8, 8});
    m_removeButton->hide();
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        // The signal goes out while the thumbnail is still whole. Deleting it here directly would
        // destroy the button inside its own clicked signal.
        emit sigClosePicture(this);
        deleteLater();
    });
}

bool PictureWidget::setPicturePath(const QString& path)
{
    if (path == m_path)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // readAll() returns what it got even when reading breaks off, so the error is checked before
    // any member changes.
    if (file.error() != QFile::NoError)
        return false;

    m_path = path;
    m_data = data;
    m_pixmap = QPixmap::fromImage(QImage::fromData(data));
    m_removeButton->show();
    update();
    return true;
}

void PictureWidget::clearPicture()
{
    m_path.clear();
    m_pixmap = {};
    m_removeButton->hide();
    update();
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    const QPixmap cover = m_pixmap.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawPixmap(rect().center() - cover.rect().center(), cover);
    painter.drawPixmap(rect(), m_pixmap);
}

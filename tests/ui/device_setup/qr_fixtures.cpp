/*
 * Makes the pictures that the scanning tests read, and answers the file dialogs through which they
 * are chosen.
 */
#include "qr_fixtures.h"

#include "support/widgets/widget_checks.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>

QString qrFile(const QByteArray& text, const QStringList& options)
{
    const QString path = makeTempFolder() + "/code.png";
    EXPECT_TRUE(run("qrencode", options + QStringList{"-s", "8", "-o", path}, text).succeeded());
    return path;
}

QImage cameraView(const QByteArray& text, QSize size)
{
    QImage view(size, QImage::Format_RGB32);
    view.fill(Qt::gray);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!text.isEmpty()) {
        // In a view of 1280 by 720 the code is 360 pixels wide, starts at (360, 120) and is turned
        // by 8 degrees.
        const int side = size.height() / 2;
        painter.setTransform(QTransform().translate(side, side / 3).rotate(8));
        painter.drawImage(QRect(0, 0, side, side), QImage(qrFile(text)));
        painter.resetTransform();
    }

    // One byte per pixel. QImage only refers to these bytes, so they must outlive the drawing, and
    // it would expect rows padded to four bytes if their length were not given.
    const QByteArray grain = noise(size.width() * size.height());
    painter.setOpacity(0.1);
    painter.drawImage(0, 0,
                      QImage(reinterpret_cast<const uchar*>(grain.data()), size.width(), size.height(),
                             size.width(), QImage::Format_Grayscale8));
    return view;
}

void chooseFile(const QString& path)
{
    // Taken as a QDialog because accept() is protected in QFileDialog.
    onModal<QFileDialog>([path](QDialog& dialog) {
        child<QLineEdit>(dialog, "fileNameEdit")->setText(path);
        path.isEmpty() ? dialog.reject() : dialog.accept();
    });
}

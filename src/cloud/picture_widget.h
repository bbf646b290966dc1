#pragma once

#include <QPixmap>
#include <QWidget>

class QPushButton;

/// The thumbnail of one picture of a feedback report. It keeps the file's bytes as they were when chosen.
class PictureWidget : public QWidget {
    Q_OBJECT

public:
    PictureWidget(QWidget* parent, int ordinal, int width, int height);

    /// False, and nothing changes, when the file cannot be read. One that is no picture shows nothing.
    bool setPicturePath(const QString& path);
    void clearPicture();
    QString picturePath() const { return m_path; }
    QByteArray pictureData() const { return m_data; }

signals:
    /// The thumbnail deletes itself afterwards.
    void sigClosePicture(PictureWidget* thumbnail);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QPixmap m_pixmap;
    QByteArray m_data;
    QPushButton* m_removeButton;
};

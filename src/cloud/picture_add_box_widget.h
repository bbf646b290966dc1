#pragma once

#include <QWidget>

class PictureWidget;
class QHBoxLayout;
class QToolButton;

/// The feedback form's row of up to four pictures, newest first, and the button that adds one.
class PictureAddBoxWidget : public QWidget {
    Q_OBJECT

public:
    explicit PictureAddBoxWidget(QWidget* parent = nullptr);

    /// Oldest first.
    const QList<PictureWidget*>& pictureWidgets() const { return m_pictures; }
    QStringList picturePaths() const;

    /// Ignores a fifth picture and one that is there already. False for a file that cannot be read.
    bool addPicture(const QString& path);

public slots:
    void onPictureAdd();
    void onClosePicture(PictureWidget* thumbnail);

private:
    void updateAddButton();

    QList<PictureWidget*> m_pictures;
    QToolButton* m_addButton;
    QHBoxLayout* m_layout;
};

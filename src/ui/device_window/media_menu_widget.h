#pragma once

#include <QLabel>

class QPushButton;

/// The menu that leads to the screenshots and the recordings. It only reports the choice.
class MediaMenuWidget : public QLabel {
    Q_OBJECT

public:
    explicit MediaMenuWidget(QWidget* parent = nullptr);

signals:
    void sigImageClicked();
    void sigVideoClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Entry {
        QPushButton* button = nullptr;
        QLabel* label = nullptr;

        /// Returns the width that the entry has now.
        int setText(const QString& text) const;
    };

    Entry addEntry(const QString& objectName, const QString& iconPath);
    void retranslateUI();

    Entry m_image;
    Entry m_video;
};

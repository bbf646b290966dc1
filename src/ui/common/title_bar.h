#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

/// The title bar of a frameless window, which it drags. The holder sets its width, through a layout
/// or a geometry, and connects its buttons.
class TitleBar : public QWidget {
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);

    void setTitle(const QString& text);
    void setTitle(const QString& text, int pointSize);
    void setBackButtonVisible(bool visible);

    QPushButton* const backButton;
    QPushButton* const miniButton;
    QPushButton* const closeButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
};

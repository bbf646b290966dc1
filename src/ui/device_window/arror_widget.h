#pragma once

#include <QWidget>

/// Base of the popups that open below a button: a white card with an arrow on its top edge. It closes on a
/// press outside it and on Escape.
class ArrorWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kArrowX = 80;
    static constexpr int kArrowWidth = 28;
    static constexpr int kArrowHeight = 19;

    explicit ArrorWidget(QWidget* parent = nullptr);

    /// Moves the popup so that its arrow points at the middle of the button from below, kept whole within
    /// `room`: where the popup would cross its edge it moves in, and its arrow slides along to stay on the
    /// button.
    void pointAt(const QWidget& button, const QRect& room);

public slots:
    void onCloseBtnClicked();

protected:
    void addCloseButton(QPoint position);
    void paintEvent(QPaintEvent* event) override;

private:
    int m_arrowX = kArrowX;
};

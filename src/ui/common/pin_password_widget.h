#pragma once

#include "core/safe_bytes.h"

#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <array>

/// A keypad with shuffled digits for a PIN of 4 to 16 digits, which it reports in ASCII.
class PinPasswordWidget : public QWidget {
    Q_OBJECT

public:
    explicit PinPasswordWidget(QWidget* parent = nullptr);

    /// Wipes the PIN and shuffles the digits.
    void reset();
    void clear();
    void shuffleDigits();

signals:
    void pinChanged(const safe_bytes& pinCode);
    /// `digit` is the ASCII code.
    void digitClicked(int digit);
    void deleteClicked();
    void enterPinPasswordComplete(const safe_bytes& pinCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kKeyCount = 12;
    static constexpr size_t kMaxLength = 16;

    // Keys are numbered row by row.
    QRectF keyRect(int key) const;
    int digitOn(int key) const;
    void pressKey(int key);

    void appendDigit(int digit);
    void removeLastDigit();
    void submit();
    void announcePin();

    void startAnimation();
    void animate();
    void paintEntryDots(QPainter& painter) const;
    void paintKey(QPainter& painter, int key) const;

    safe_bytes m_pin;
    std::array<int, 10> m_digitOrder{};
    std::array<double, kKeyCount> m_pressLevels{};
    std::array<double, kMaxLength> m_dotFades{};
    QIcon m_backspaceIcon{":/resources/icon/pin_Backspace.png"};
    QIcon m_enterIcon{":/resources/icon/pin_Enter.png"};
    QTimer m_animationTimer;
};

#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

/// An on/off switch with a sliding knob. The owner gives it its size.
class SwitchButton : public QWidget {
    Q_OBJECT

public:
    explicit SwitchButton(QWidget* parent = nullptr);

    bool getChecked() const { return m_checked; }
    int radius() const { return m_radius; }
    bool showCircle() const { return m_showCircle; }

    /// Sets the state and slides the knob to where it rests in a switch of the given size, which
    /// the switch need not have yet. A hidden switch moves it there at once.
    void setStateWithSize(bool checked, int width, int height);

public slots:
    /// Changes state and colours but leaves the knob where it is; see setStateWithSize().
    void setChecked(bool checked);

    void setSpace(int space) { change(m_space, space); }
    void setRadius(int radius) { change(m_radius, radius); }
    void setShowText(bool show) { change(m_showText, show); }
    void setShowCircle(bool show) { change(m_showCircle, show); }
    void setAnimation(bool animated) { change(m_animated, animated); }
    void setBgColorOn(const QColor& color) { change(m_on.track, color); }
    void setBgColorOff(const QColor& color) { change(m_off.track, color); }
    void setSliderColorOn(const QColor& color) { change(m_on.knob, color); }
    void setSliderColorOff(const QColor& color) { change(m_off.knob, color); }
    void setTextColor(const QColor& color) { change(m_textColor, color); }
    void setTextOn(const QString& text) { change(m_on.text, text); }
    void setTextOff(const QString& text) { change(m_off.text, text); }

signals:
    void statusChanged(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void UpdateValue();

private:
    struct Look {
        QColor track;
        QColor knob;
        QString text;
    };

    template <typename T>
    void change(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        update();
    }

    bool m_checked = false;
    bool m_showText = false;
    bool m_showCircle = false;
    bool m_animated = true;
    int m_space = 2;
    int m_radius = 5;
    Look m_on{{48, 200, 82}, Qt::white, "开启"};
    Look m_off{{221, 221, 221}, Qt::white, "关闭"};
    QColor m_textColor = Qt::white;

    QTimer m_slideTimer;
    int m_step = 0;
    int m_knobX = 0;
    int m_restX = 0;
};

/// A switch that turns on only with its owner's permission.
class ConfirmSwitchButton : public SwitchButton {
    Q_OBJECT

public:
    using SwitchButton::SwitchButton;

signals:
    /// A directly connected receiver allows the change by setting `confirmed`.
    void waitConfirmSignals(bool& confirmed);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

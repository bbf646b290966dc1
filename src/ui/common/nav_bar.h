#pragma once

#include <QIcon>
#include <QWidget>

#include <vector>

class QPushButton;
class QVBoxLayout;

/// A column of navigation buttons, one of which is shown as selected.
class NavBar : public QWidget {
    Q_OBJECT

public:
    explicit NavBar(QWidget* parent = nullptr);

    /// Returns the index of the new button.
    int addButton(const QString& text, const QString& iconPath, const QString& selectedIconPath);
    void setButtonText(int index, const QString& text);

    /// Selects the button and emits signalNavBtnClicked, as a click does.
    void pressButtonAt(int index);

    /// Selects the button without a signal.
    void selectButtonAt(int index);

public slots:
    void pressButton(QPushButton* btn);

signals:
    void signalNavBtnClicked(int buttonIndex);

private:
    struct Entry {
        QPushButton* button;
        QIcon icon;
        QIcon selectedIcon;
    };

    int count() const { return int(m_entries.size()); }
    bool contains(int index) const { return index >= 0 && index < count(); }

    QVBoxLayout* m_layout;
    std::vector<Entry> m_entries;
};

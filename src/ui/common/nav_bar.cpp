/*
 * Builds a column of buttons above a stretch and marks one of them by its icon and style sheet. A
 * click goes through pressButtonAt, which first changes the look and then emits the signal.
 * Entries are only ever appended, so an index handed out by addButton keeps naming the same
 * button.
 */
#include "ui/common/nav_bar.h"

#include "ui/common/styling.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set on the buttons themselves, so that they win over the style sheet of the window around them.
constexpr auto kSelectedLook = "border-style: solid;border-width: 0px 0px 0px 2px;border-color: #067AFF;"
                               "border-radius: 0px;color: #067AFF;background-color: rgba(21, 119, 255, 10);"
                               "padding-left: 20px;text-align: left;font-size: 14px;";
constexpr auto kNormalLook = "border: none;border-radius: 0px;color: #666666;background-color: #FFFFFF;"
                             "padding-left: 20px;text-align: left;font-size: 14px;";

} // namespace

NavBar::NavBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins({});
    m_layout->setSpacing(2);
    m_layout->addStretch();
}

int NavBar::addButton(const QString& text, const QString& iconPath, const QString& selectedIconPath)
{
    const int index = count();
    const Entry entry{makeButton(this, {}, {}), QIcon(iconPath), QIcon(selectedIconPath)};
    entry.button->setText(text);
    entry.button->setIcon(entry.icon);
    entry.button->setIconSize({12, 12});
    entry.button->setFixedHeight(44);
    connect(entry.button, &QPushButton::clicked, this, [this, index] { pressButtonAt(index); });

    // Inserting at the entry's index puts the button before the stretch, which thus stays last and
    // keeps the column at the top.
    m_layout->insertWidget(index, entry.button);
    m_entries.push_back(entry);
    return index;
}

void NavBar::setButtonText(int index, const QString& text)
{
    if (contains(index))
        m_entries[index].button->setText(text);
}

void NavBar::pressButtonAt(int index)
{
    if (!contains(index))
        return;
    selectButtonAt(index);
    emit signalNavBtnClicked(index);
}

void NavBar::selectButtonAt(int index)
{
    // An index out of range matches no button, so -1 leaves all of them in the normal look.
    for (int i = 0; i < count(); ++i) {
        const Entry& entry = m_entries[i];
        entry.button->setIcon(i == index ? entry.selectedIcon : entry.icon);
        entry.button->setStyleSheet(i == index ? kSelectedLook : kNormalLook);
    }
}

void NavBar::pressButton(QPushButton* btn)
{
    // For an unknown button find gives end(), so the index equals count() and pressButtonAt
    // ignores it.
    pressButtonAt(int(std::ranges::find(m_entries, btn, &Entry::button) - m_entries.begin()));
}

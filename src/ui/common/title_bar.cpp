#include "ui/common/title_bar.h"

#include "ui/common/frameless.h"
#include "ui/common/styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent)
    , backButton(makeButton(this, "backButton", "borderRless"))
    , miniButton(makeButton(this, "miniButton", {}))
    , closeButton(makeButton(this, "closeButton", {}))
    , m_title(makeLabel(this, "titleText", {}))
{
    setObjectName("TitleBar");
    setFixedHeight(60);
    makeDraggable(this);

    for (QPushButton* button : {backButton, miniButton, closeButton})
        button->setFixedSize(50, 50);
    backButton->setIcon(QIcon(":/resources/icon/back_icon.png"));
    backButton->setIconSize({18, 18});
    setTitle("Tarnix", 14);

    // No vertical margins: the buttons stay centred in a bar that its holder makes lower.
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 20, 0);
    layout->addWidget(backButton);
    layout->addSpacing(10);
    layout->addWidget(m_title, 1);
    layout->addWidget(miniButton);
    layout->addWidget(closeButton);
}

void TitleBar::setTitle(const QString& text)
{
    m_title->setText(text);
}

void TitleBar::setTitle(const QString& text, int pointSize)
{
    setTitle(text);
    setPointSize(m_title, pointSize);
}

void TitleBar::setBackButtonVisible(bool visible)
{
    backButton->setVisible(visible);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), 16, 16);

    const qreal ruleY = height() - 0.4;
    painter.setPen(QColor(0xE5, 0xE8, 0xEA));
    painter.drawLine(QPointF(0, ruleY), QPointF(width(), ruleY));
}

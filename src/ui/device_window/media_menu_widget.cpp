#include "ui/device_window/media_menu_widget.h"

#include "core/language_manager.h"
#include "ui/common/styling.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr QSize kIconSize(16, 16);
constexpr int kEntryHeight = 31;
constexpr int kMinTextWidth = 24;
constexpr int kWidthBesideText = 42;
constexpr int kBorder = 1;

} // namespace

MediaMenuWidget::MediaMenuWidget(QWidget* parent)
    : QLabel(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName("MediaMenu");
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    m_image = addEntry("mediaMenuImageButton", ":/resources/icon/os_control/picture_menu.png");
    m_video = addEntry("mediaMenuVideoButton", ":/resources/icon/os_control/video_menu.png");
    retranslateUI();

    connect(m_image.button, &QPushButton::clicked, this, &MediaMenuWidget::sigImageClicked);
    connect(m_video.button, &QPushButton::clicked, this, &MediaMenuWidget::sigVideoClicked);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &MediaMenuWidget::retranslateUI);
}

void MediaMenuWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    QLabel::changeEvent(event);
}

int MediaMenuWidget::Entry::setText(const QString& text) const
{
    label->setText(text);
    label->ensurePolished();
    label->setFixedSize(std::max(label->fontMetrics().horizontalAdvance(text) + 2, kMinTextWidth),
                        kIconSize.height());
    button->setFixedSize(label->width() + kWidthBesideText, kEntryHeight);
    return button->width();
}

MediaMenuWidget::Entry MediaMenuWidget::addEntry(const QString& objectName, const QString& iconPath)
{
    QPushButton* button = makeButton(this, objectName, "mediaMenu");
    button->setFlat(true);
    layout()->addWidget(button);

    auto* icon = new QLabel(button);
    icon->setFixedSize(kIconSize);
    icon->setPixmap(artwork(iconPath, kIconSize));
    QLabel* text = makeLabel(button, {}, "mediaMenu");
    text->setAlignment(Qt::AlignCenter);

    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(6);
    for (QLabel* label : {icon, text}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
    }
    row->addStretch();
    return {button, text};
}

void MediaMenuWidget::retranslateUI()
{
    const int width = std::max(m_image.setText(tr("图片")), m_video.setText(tr("录像")));
    setFixedSize(width + 2 * kBorder, 2 * kEntryHeight + 2 * kBorder);
}

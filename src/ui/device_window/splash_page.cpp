#include "ui/device_window/splash_page.h"

#include "core/language_manager.h"
#include "ui/common/styling.h"
#include "ui/device_window/carousel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

constexpr auto kBootDuration = 30s;
constexpr auto kUpdateDuration = 120s;
constexpr auto kProgressTick = 100ms;
constexpr int kProgressFull = 1000;
constexpr int kProgressCap = 900;
constexpr int kProgressIdle = 100;
constexpr int kSideMargin = 40;
constexpr QSize kLogoSize(100, 100);
constexpr QSize kGlowSize(348, 328);
constexpr QColor kSkyTop(0xDB, 0xE8, 0xFD);
constexpr QColor kSkyBottom(0xFA, 0xFA, 0xFA);

// A page is a title and its lines. *Stars* highlight, and an empty line widens the gap.
constexpr const char* kPages[] = {
    QT_TRANSLATE_NOOP("SplashPage", "Tarnix\n随身设备  由您做主\n设备正在启动，请稍候"),
    QT_TRANSLATE_NOOP("SplashPage",
                      "一个窗口，一台设备\n设备屏幕显示在电脑窗口中\n使用键盘和鼠标操作\n声音由电脑播放\n"
                      "可随时截图或录屏\n*\"接上电脑，接着上次继续\"*"),
    QT_TRANSLATE_NOOP("SplashPage",
                      "数据留在设备上\n*加密保存*，输入密码后方可解锁\n\n只有已绑定的电脑才能启动设备\n"
                      "密码不会离开这台电脑"),
    QT_TRANSLATE_NOOP("SplashPage",
                      "共享由您决定\n文件夹、剪贴板和麦克风各有开关\n在Tarnix窗口中即可*随时开启或关闭*"),
    QT_TRANSLATE_NOOP("SplashPage", "借用电脑的网络\n设备通过电脑的网络连接上网\n*无需另行配置*"),
    QT_TRANSLATE_NOOP("SplashPage", "拔出前请先关机\n在窗口中关闭设备后再拔出，以免丢失数据"),
};

QString toRichText(const QString& page, bool centred)
{
    static const QRegularExpression highlight(R"(\*(.+?)\*)");
    const QString paragraph = "<p style='white-space:pre-wrap; margin:0 %1px %2px %1px; %3 %4'>%5</p>";
    const QStringList lines
        = page.toHtmlEscaped().replace(highlight, R"(<span style='color:#067AFF'>\1</span>)").split('\n');

    QString html;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const bool isTitle = i == 0;
        const bool beforeGap = i + 1 < lines.size() && lines[i + 1].isEmpty();
        const int spaceBelow = isTitle ? (centred ? 15 : 26) : (beforeGap ? 44 : 13);
        const QString look = isTitle ? "font-size:24px; font-weight:500; color:#222222;"
                                     : "font-size:18px; font-weight:400; color:#666666;";
        html += paragraph.arg(centred ? 0 : 20)
                    .arg(spaceBelow)
                    .arg(look, centred ? "text-align:center;" : "", lines[i]);
    }
    return html;
}

} // namespace

SplashPage::SplashPage(QWidget* parent)
    : QWidget(parent)
    , m_carousel(new Carousel(this))
    , m_progressBar(new QProgressBar(this))
    , m_otaLabel(makeLabel(this, "otaLabel", "devinfo"))
    , m_glow(artwork(":/resources/icon/osSplash/background.png", kGlowSize))
    , m_duration(kBootDuration)
{
    setObjectName("SplashPage");
    resize(420, 760);
    setFocusPolicy(Qt::StrongFocus);
    m_carousel->setObjectName("pageStack");
    for (size_t i = 0; i < std::size(kPages); ++i)
        addPage(i == 0);

    m_progressBar->setObjectName("progressBar");
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(10);
    m_progressBar->setRange(0, kProgressFull);
    m_progressBar->setValue(kProgressIdle);
    m_otaLabel->setAlignment(Qt::AlignCenter);
    m_otaLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_carousel, 1);
    auto* footer = new QVBoxLayout;
    layout->addLayout(footer);
    footer->setContentsMargins(kSideMargin, 0, kSideMargin, 60);
    footer->addWidget(m_progressBar);
    footer->addSpacing(20);
    footer->addWidget(m_otaLabel);
    retranslateUI();

    m_progressTimer.setInterval(kProgressTick);
    connect(&m_progressTimer, &QTimer::timeout, this, &SplashPage::onLoadingTimeout);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &SplashPage::retranslateUI);
}

void SplashPage::setBootMode(bool normalBoot)
{
    m_duration = normalBoot ? kBootDuration : kUpdateDuration;
    m_otaLabel->setVisible(!normalBoot);
}

void SplashPage::startLoading()
{
    m_elapsed = 0ms;
    m_progressBar->setValue(0);
    m_carousel->startTurning();
    m_progressTimer.start();
}

void SplashPage::stopLoading()
{
    m_carousel->stopTurning();
    m_progressTimer.stop();
    m_progressBar->setValue(kProgressFull);
}

void SplashPage::retranslateUI()
{
    m_otaLabel->setText(tr("系统正在更新，预计需要 5 分钟，请耐心等待。\n更新期间请勿断电。"));
    for (qsizetype i = 0; i < m_pageTexts.size(); ++i)
        m_pageTexts[i]->setText(toRichText(tr(kPages[i]), i == 0));
}

void SplashPage::onLoadingTimeout()
{
    m_elapsed = std::min(m_elapsed + kProgressTick, m_duration);
    m_progressBar->setValue(qRound(kProgressCap * (1.0 * m_elapsed / m_duration)));
    if (m_elapsed == m_duration)
        m_progressTimer.stop();
}

void SplashPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        m_carousel->turn(event->key() == Qt::Key_Left ? -1 : 1);
    else if (!m_carousel->isSliding())
        QWidget::keyPressEvent(event);
}

void SplashPage::paintEvent(QPaintEvent*)
{
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), sky);
    painter.drawPixmap(QRect(QPoint(), kGlowSize), m_glow);
}

void SplashPage::addPage(bool withLogo)
{
    const int number = m_carousel->count() + 1;
    auto* page = new QWidget(m_carousel);
    page->setObjectName(QString("page%1").arg(number));
    m_carousel->addWidget(page);

    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    if (withLogo) {
        auto* logo = new QLabel(page);
        logo->setObjectName("logoLabel");
        logo->setFixedSize(kLogoSize);
        logo->setPixmap(artwork(":/resources/icon/osSplash/logo.png", kLogoSize));
        layout->addWidget(logo, 0, Qt::AlignHCenter);
        layout->addSpacing(30);
    }

    auto* text = new QLabel(page);
    text->setObjectName(QString("text_%1").arg(number));
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setWordWrap(true);
    text->setMinimumHeight(300);
    layout->addWidget(text);
    layout->addStretch();
    m_pageTexts.append(text);
}

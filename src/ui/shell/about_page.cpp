/*
 * Lays out the program's version, help links, support address and legal row at fixed positions in
 * two columns. The constructor creates the widgets, while `retranslateUI` fills in the translated
 * texts and the product's own addresses, so it has to run once before the page is shown and again
 * after a change of language. A clicked link goes to the browser, and a problem there is reported
 * through `tipRequested`. The buttons are public and get their actions from outside.
 */
#include "ui/shell/about_page.h"

#include "core/application_info.h"
#include "core/product_settings.h"
#include "ui/common/styling.h"
#include "ui/common/web_links.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Titles run from 36 to 186, where the values begin. Values end at 186 + 538 = 724, which is also
// the right edge of `otaButton` (553 + 171).
constexpr int kTitleX = 36;
constexpr int kValueX = 186;
constexpr int kValueWidth = 538;
constexpr int kLineHeight = 24;
constexpr int kLegalY = 452;

} // namespace

// The feedback title sits 4 pixels below its button's top so that their centres match: 369 + 24 /
// 2 and 365 + 32 / 2 are both 381.
AboutPage::AboutPage(QWidget* parent)
    : QWidget(parent)
    , otaButton(makeButton(this, "otaBtn", "interactive", {553, 66, 171, 36}))
    , feedbackButton(makeButton(this, "feedback_btn", "confirm", {kValueX, 365, 161, 32}))
    , privacyButton(makeButton(this, "privacyBtn", "hyperlink"))
    , licenseButton(makeButton(this, "licenseBtn", "hyperlink"))
    , m_faqTitle(createTitle("faqTitle", 210))
    , m_faqLabel(createValue("faqLabel", 210))
    , m_manualTitle(createTitle("manualTitle", 254))
    , m_manualLabel(createValue("manualLabel", 254))
    , m_mailTitle(createTitle("mailTitle", 298))
    , m_mailLabel(createValue("mailLabel", 298))
    , m_feedbackTitle(createTitle("feedbackTitle", 369))
    , m_legalTitle(createTitle("otherTitle", kLegalY))
    , m_statementLabel(createValue("statementLabel", 478))
{
    setObjectName("aboutPage");
    buildHeader();
    buildLegalRow();
    for (QLabel* link : {m_faqLabel, m_manualLabel}) {
        link->setTextFormat(Qt::RichText);
        connect(link, &QLabel::linkActivated, this, [this](const QString& address) {
            openInBrowser(QUrl(address), this,
                          [this](const QString& problem) { emit tipRequested(problem); });
        });
    }
    // The mail address is plain text rather than a link, so it is made selectable for copying.
    m_mailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    feedbackButton->setIcon(QIcon(":/resources/icon/feedback_edit.png"));
    feedbackButton->setIconSize({14, 14});
}

QLabel* AboutPage::createTitle(const QString& name, int y)
{
    return makeLabel(this, name, "common", {kTitleX, y, kValueX - kTitleX, kLineHeight});
}

QLabel* AboutPage::createValue(const QString& name, int y)
{
    return makeLabel(this, name, "mark", {kValueX, y, kValueWidth, kLineHeight});
}

void AboutPage::buildHeader()
{
    QLabel* logo = makeLabel(this, "logoLabel", "largeLogo", {kTitleX, 45, 80, 80});
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(artwork(":/logo.png", {68, 68}));
    // Name and version do not depend on the language, so they are set once here and no member
    // keeps their labels.
    makeLabel(this, "osName", "common", {140, 60, 100, 25})->setText(kApplicationName);
    makeLabel(this, "versionLabel", "mark", {140, 90, 261, 20})->setText(applicationVersion());
}

void AboutPage::buildLegalRow()
{
    // The row starts at the same height as `m_legalTitle`. A layout inside it lets the separator
    // and second button follow the width of the translated texts.
    auto* row = new QWidget(this);
    row->setGeometry(kValueX, kLegalY, kValueWidth, kLineHeight);
    QLabel* separator = makeLabel(row, "label", "mark");
    separator->setText("|");

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins({});
    layout->setSpacing(10);
    // Adding the buttons to the layout moves them from the page to `row` as their parent.
    layout->addWidget(privacyButton);
    layout->addWidget(separator);
    layout->addWidget(licenseButton);
    layout->addStretch();
}

void AboutPage::retranslateUI()
{
    otaButton->setText(tr("检查更新"));
    m_faqTitle->setText(tr("常见问题"));
    m_manualTitle->setText(tr("使用手册"));
    m_mailTitle->setText(tr("支持邮箱"));
    m_feedbackTitle->setText(tr("异常反馈"));
    feedbackButton->setText(tr("反馈"));
    m_legalTitle->setText(tr("法律信息"));
    privacyButton->setText(tr("隐私政策"));
    licenseButton->setText(tr("软件使用许可协议"));

    const QString missing = tr("未在 product.ini 中设置");
    // Returns a link that shows just the host name, or the placeholder when no address is set.
    // `missing` is captured by reference, so the lambda must not outlive this call.
    const auto link = [&missing](WebPage page) {
        const QUrl address = webAddress(page);
        return address.isEmpty() ? missing : linkMarkup(address, address.host());
    };
    m_faqLabel->setText(link(WebPage::Faq));
    m_manualLabel->setText(link(WebPage::Manual));
    const QString mail = ProductSettings::value("web/support_email");
    m_mailLabel->setText(mail.isEmpty() ? missing : mail);
    // Unlike the entries above, an unset statement gets no placeholder.
    m_statementLabel->setText(ProductSettings::value("web/legal_statement"));
}

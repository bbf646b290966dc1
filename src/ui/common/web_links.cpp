#include "ui/common/web_links.h"

#include "core/language_manager.h"
#include "core/product_settings.h"
#include "platform/desktop/opener.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString pathOf(WebPage page)
{
    switch (page) {
    case WebPage::Home:
        break;
    case WebPage::Documentation:
        return "/docs";
    case WebPage::Faq:
        return "/docs/faq";
    case WebPage::Manual:
        return "/docs/overview";
    }
    return "/";
}

} // namespace

QUrl webAddress(WebPage page)
{
    QString site = ProductSettings::value("web/site");
    if (site.isEmpty())
        return {};
    if (site.endsWith('/'))
        site.chop(1);
    const bool chinese = LanguageManager::instance()->currentLanguage().kind == LanguageInfo::Chinese;
    return site + (chinese ? "/zh" : "") + pathOf(page);
}

void openWebPage(WebPage page, QObject* context, OpenProblem problem)
{
    const QUrl address = webAddress(page);
    if (address.isEmpty())
        problem(QCoreApplication::translate("WebLinks", "product.ini 中未设置网站地址"));
    else
        openInBrowser(address, context, std::move(problem));
}

void openInBrowser(const QUrl& address, QObject* context, OpenProblem problem)
{
    platform::openExternally(address, context, [address, problem = std::move(problem)] {
        problem(
            QCoreApplication::translate("WebLinks", "无法在浏览器中打开 %1").arg(address.toDisplayString()));
    });
}

void openFolder(const QString& folder, QObject* context, OpenProblem problem)
{
    platform::openExternally(QUrl::fromLocalFile(folder), context, [folder, problem = std::move(problem)] {
        problem(QCoreApplication::translate("WebLinks", "无法在文件管理器中打开 %1")
                    .arg(QDir::toNativeSeparators(folder)));
    });
}

QString linkMarkup(const QUrl& address, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color: #067AFF; text-decoration: none;\">%2</a>")
        .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped());
}

#include "ui/common/show_document.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/styling.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>

namespace {

QString readInCurrentLanguage(QString path)
{
    if (LanguageManager::instance()->currentLanguage().kind != LanguageInfo::Chinese)
        path.replace("chinese", "english");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo() << "show document open file failed" << int(file.error());
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

ShowDocument::ShowDocument(const QString& chinesePath, QWidget* parent)
    : FramelessDialog(parent)
{
    setObjectName("ShowDocument");
    setFixedSize(560, 720);
    setCard({.fill = Qt::white});

    QPushButton* closeButton = makeButton(this, "closeButton", {}, {width() - 70, 5, 50, 50});
    auto* browser = new QTextBrowser(this);
    browser->setObjectName("documentBrowser");
    browser->setGeometry(5, 60, width() - 10, height() - 65);
    browser->setHtml(readInCurrentLanguage(chinesePath));
    setWindowTitle(browser->documentTitle()); // which the document shows as its heading

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
}

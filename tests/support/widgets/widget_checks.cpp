/*
 * Helpers that put a window into a known style, language and focus, and then look for texts that
 * do not fit. `clippedTexts` saves a picture if asked to, then measures each visible label and
 * button against its own room and its parent's.
 */
#include "support/widgets/widget_checks.h"

#include "core/language_manager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWindow>

namespace {

/// A line of the CJK fonts is much taller than its glyphs, so its empty top and bottom may be cut.
bool fits(const QString& text, const QFontMetrics& metrics, QSize room, bool wraps)
{
    const QSize needed = metrics.boundingRect(QRect({}, room), wraps ? Qt::TextWordWrap : 0, text).size();
    // With a line height of 20, a text may be 5 pixels taller than its room, but no wider.
    return needed.width() <= room.width() && needed.height() <= room.height() + metrics.height() / 4;
}

bool isClipped(const QWidget& widget)
{
    const auto* label = qobject_cast<const QLabel*>(&widget);
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    if (!label && !button)
        return false;
    // The widgets come from `findChildren`, so there is a parent to compare with.
    if (!widget.parentWidget()->rect().contains(widget.geometry()))
        return true;

    const QString text = widget.property("text").toString();
    // Rich text is passed over, as plain metrics would count its tags as visible letters.
    if (text.isEmpty() || (label && label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)))
        return false;
    const int iconWidth = button && !button->icon().isNull() ? button->iconSize().width() : 0;
    const QSize room = widget.contentsRect().size() - QSize(iconWidth, 0);
    return !fits(text, widget.fontMetrics(), room, label && label->wordWrap());
}

/// Each test case is a process of its own, so the case's name keeps its pictures apart from the others'.
void saveScreenshot(QWidget& window)
{
    static int count = 0;
    const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QString testName = test ? QString("%1.%2").arg(test->test_suite_name(), test->name()) : "";
    // A parameterised test has slashes in its name, which would be taken for folders in the path.
    window.grab().save(QString("%1/%2-%3-%4-%5.png")
                           .arg(folder, testName.replace('/', '_'), window.metaObject()->className(),
                                LanguageManager::instance()->currentLanguage().code,
                                QString::number(++count)));
}

} // namespace

void useApplicationStyle()
{
    qApp->setStyleSheet(readFile(":/styles/white.css"));
}

void setInterfaceLanguage(const QString& code)
{
    // The first entry of the list is passed over. An unknown code changes nothing and reports
    // nothing.
    for (const LanguageInfo& language : LanguageManager::instance()->languages().mid(1)) {
        if (language.code == code)
            LanguageManager::instance()->setLanguage(language.displayName);
    }
}

bool showAndActivate(QWidget& window)
{
    window.show();
    window.activateWindow();
    return waitUntil([&] { return window.windowHandle()->isExposed() && window.isActiveWindow(); });
}

QStringList clippedTexts(QWidget& window)
{
    saveScreenshot(window);
    QStringList clipped;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Widgets of other windows opened as children are left out. `isVisibleTo` also finds texts
        // in a window that is not shown itself.
        if (widget->window() == window.window() && widget->isVisibleTo(&window) && isClipped(*widget))
            clipped.append(widget->objectName() + ": " + widget->property("text").toString());
    }
    return clipped;
}

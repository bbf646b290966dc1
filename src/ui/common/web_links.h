#pragma once

#include <QUrl>

#include <functional>

class QObject;

enum class WebPage { Home, Documentation, Faq, Manual };

/// Is given what to tell the user when a page or a folder could not be opened, at once or a few seconds
/// later.
using OpenProblem = std::function<void(const QString& problem)>;

/// The address of a page on the maker's site, in the language of the interface.
/// Empty when product.ini names no site.
QUrl webAddress(WebPage page);

/// Opens the page in the browser. `problem` runs while `context` lives.
void openWebPage(WebPage page, QObject* context, OpenProblem problem);
/// Opens a web address in the browser.
void openInBrowser(const QUrl& address, QObject* context, OpenProblem problem);
/// Shows a local folder in the file manager.
void openFolder(const QString& folder, QObject* context, OpenProblem problem);

/// Rich text for a label: `text` as a link in the brand's colour.
QString linkMarkup(const QUrl& address, const QString& text);

#pragma once

#include <QUrl>

enum class WebPage { Home, Documentation, Faq, Manual };

/// The address of a page on the maker's site, in the language of the interface.
/// Empty when product.ini names no site.
QUrl webAddress(WebPage page);

/// Opens the page in the browser. Returns what to tell the user when that fails, and otherwise nothing.
[[nodiscard]] QString openWebPage(WebPage page);

/// Rich text for a label: `text` as a link in the brand's colour.
QString linkMarkup(const QUrl& address, const QString& text);

#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>

class QLabel;
class QPushButton;
class QWidget;

/// The interface font, for text that a widget paints itself.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal);

/// Fills the font database and finds the fallbacks of the interface font's families, which every thread
/// shares. May run on any thread once the application object exists; the faces that it loads go with it.
void prepareUiFont();

void setPointSize(QWidget* widget, int pointSize);

/// Makes the style sheet look at the widget again.
void repolish(QWidget* widget);

/// Sets a property that selects style rules, such as "button-type", and applies the new look.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

void appendStyleSheet(QWidget* widget, const QString& declarations);

/// A picture from the resources, at most `size` large and sharp on the densest screen.
/// QIcon and style sheets choose the sharp rendition themselves; QPixmap(path) does not.
QPixmap artwork(const QString& path, QSize size);

/// The program's icon, drawn for each size that desktops show it at.
QIcon applicationIcon();

/// A label with the given "label-type" that never interprets its text as HTML.
QLabel* makeLabel(QWidget* parent, const QString& objectName, const QString& labelType,
                  const QRect& geometry = {});

/// A button with the given "button-type", the pointing-hand cursor and no keyboard focus.
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& buttonType,
                        const QRect& geometry = {});

#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QRect>

/// A visible widget of another program, as tools/probe described it at one moment.
class SeenWidget {
public:
    explicit SeenWidget(QJsonObject description = {})
        : m_description(std::move(description))
    {
    }

    QString text() const { return m_description["text"].toString(); }
    /// On the screen, in device pixels.
    QRect area() const;
    bool isEnabled() const { return m_description["enabled"].toBool(); }
    bool isChecked() const { return m_description["checked"].toBool(); }
    bool hasFocus() const { return m_description["focused"].toBool(); }
    bool isUnderPointer() const { return m_description["underPointer"].toBool(); }

    /// Its window's X id, as xdotool takes it.
    QString windowId() const { return QString::number(m_description["window"].toInteger()); }
    QString windowTitle() const { return m_description["windowTitle"].toString(); }
    bool isInActiveWindow() const { return m_description["windowActive"].toBool(); }
    bool isFullScreen() const { return m_description["windowFullScreen"].toBool(); }
    /// In a menu, a tool tip or the tray: a window that never becomes the active one.
    bool isInPopup() const { return m_description["windowIsPopup"].toBool(); }

    /// The widgets inside this one that a selector names, from top to bottom.
    ///
    /// A selector is a path of steps separated by blanks, each a class or a "#objectName" anywhere inside the
    /// step before; "=" and a text may follow at the end. "DeviceCard #addButton", "QMenu QAction=Exit".
    /// A first step of "@" and a `windowId` tells two windows of one class apart.
    QList<SeenWidget> findAll(const QString& selector) const;
    /// One line for each named widget or text inside, for the message of a failed test.
    QString outline(int depth = 0) const;

private:
    bool matches(const QString& step) const;
    void collect(const QStringList& steps, QList<SeenWidget>& found) const;
    QList<SeenWidget> children() const;

    QJsonObject m_description;
};

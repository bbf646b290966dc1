// A Qt plug-in that tells a test what a program shows and where, so that the test knows where to click.
// It only looks: all input comes through the X server. Qt loads it into the unchanged program when
// QT_QPA_GENERIC_PLUGINS names "probe", and it answers each connection to $XDG_RUNTIME_DIR/probe-<pid>
// with the tree of visible widgets as JSON.

#include "../test_plugin_server.h"

#include <QApplication>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

/// The X server is asked, because Qt can miss where the window manager puts a frameless window.
QPoint windowOrigin(const QWidget* window)
{
    xcb_connection_t* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
    const auto request = xcb_translate_coordinates(x11, xcb_window_t(window->internalWinId()), root, 0, 0);
    const QScopedPointer<xcb_translate_coordinates_reply_t, QScopedPointerPodDeleter> reply(
        xcb_translate_coordinates_reply(x11, request, nullptr));
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

QJsonArray screenArea(const QWidget* widget, const QRect& area, QPoint origin)
{
    const qreal scale = widget->devicePixelRatio();
    const QPoint corner = origin + widget->mapTo(widget->window(), area.topLeft()) * scale;
    const QSize size = area.size() * scale;
    return {corner.x(), corner.y(), size.width(), size.height()};
}

bool isUnderPointer(const QWidget* widget)
{
    while (widget->testAttribute(Qt::WA_TransparentForMouseEvents) && !widget->isWindow())
        widget = widget->parentWidget();
    return widget->underMouse();
}

bool isPopup(const QWidget* window)
{
    return window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip
           || window->windowFlags().testFlag(Qt::BypassWindowManagerHint)
           || window->testAttribute(Qt::WA_ShowWithoutActivating);
}

QJsonObject describe(const QWidget* widget, QPoint origin)
{
    QJsonArray classes;
    for (const QMetaObject* type = widget->metaObject(); type; type = type->superClass())
        classes.append(type->className());
    const QVariant text = widget->property("text");
    const QWidget* window = widget->window();
    return {
        {"classes", classes},
        {"name", widget->objectName()},
        {"text", (text.isValid() ? text : widget->property("currentText")).toString()},
        {"area", screenArea(widget, widget->rect(), origin)},
        {"enabled", widget->isEnabled()},
        {"checked", widget->property("checked").toBool()},
        {"focused", widget->hasFocus()},
        {"underPointer", isUnderPointer(widget)},
        {"window", static_cast<qint64>(window->internalWinId())},
        {"windowTitle", window->windowTitle()},
        {"windowActive", window->isActiveWindow()},
        {"windowIsPopup", isPopup(window)},
        {"windowFullScreen", window->isFullScreen()},
    };
}

QJsonObject describeTree(const QWidget* widget, QPoint origin)
{
    QJsonObject node = describe(widget, origin);
    QJsonArray children;
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow())
            children.append(describeTree(child, origin));
    }
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (QAction* action : menu->actions()) {
            QJsonObject entry = node;
            entry["classes"] = QJsonArray{"QAction"};
            entry["name"] = action->objectName();
            entry["text"] = action->text();
            entry["area"] = screenArea(menu, menu->actionGeometry(action), origin);
            entry["underPointer"] = menu->activeAction() == action;
            children.append(entry);
        }
    }
    node["children"] = children;
    return node;
}

QByteArray describeWindows()
{
    QJsonArray windows;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized() && window->windowHandle()
            && window->windowHandle()->isExposed())
            windows.append(describeTree(window, windowOrigin(window)));
    }
    return QJsonDocument(windows).toJson(QJsonDocument::Compact);
}

} // namespace

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        return serveTests("probe", [](QLocalSocket* client) {
            client->write(describeWindows());
            client->disconnectFromServer();
        });
    }
};

#include "probe.moc"

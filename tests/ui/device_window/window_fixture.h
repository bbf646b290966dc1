#pragma once

#include "core/config_manager.h"
#include "support/widgets/widget_checks.h"
#include "ui/device_window/os_form.h"

#include <QApplication>

#include <gmock/gmock.h>

#include <vector>

/// A device key code and its action, 1 down or 2 up.
using KeyAction = std::pair<int, int>;

/// A styled device window with a picture in it, and a record of what it sends to the device.
class WindowFixture : public testing::Test {
protected:
    WindowFixture();

    void showPicture(QSize size = {270, 380});
    /// "d", "m" or "u" for each touch record so far.
    std::string touchPhases() const;

    template <typename Widget = QWidget>
    Widget* child(const QString& name = {}) const
    {
        return ::child<Widget>(*window, name);
    }

    void press(const QString& buttonName) const;

    template <typename Dialog>
    static Dialog* openDialog()
    {
        return qobject_cast<Dialog*>(answeringWindow());
    }

    ConfigManager config{"SERIAL"};
    std::vector<UsbCommand::MousePoint> touches;
    std::vector<KeyAction> keys;
    std::unique_ptr<os_form> window;
};

#include "ui/device_window/window_fixture.h"

#include "media/frame_converter.h"
#include "media/video_render_player_widget.h"

#include <QPushButton>

WindowFixture::WindowFixture()
{
    useApplicationStyle();
    window = std::make_unique<os_form>(&config);
    QObject::connect(window.get(), &os_form::signalMouseEvent, window.get(),
                     [this](UsbCommand::MousePoint point) { touches.push_back(point); });
    QObject::connect(window.get(), &os_form::signalKeyboardEvent, window.get(),
                     [this](int code, char action) { keys.emplace_back(code, action); });
    showPicture();
}

void WindowFixture::showPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    window->videoRenderPlayerWidget()->updateFrame(imageToAvFrame(picture).release());
}

std::string WindowFixture::touchPhases() const
{
    std::string phases;
    for (const auto& touch : touches)
        phases += touch.down ? 'd' : touch.move ? 'm' : 'u';
    return phases;
}

void WindowFixture::press(const QString& buttonName) const
{
    child<QPushButton>(buttonName)->click();
}

#include "platform/desktop/font_preparation.h"

#include <fontconfig/fontconfig.h>

namespace platform {

FontPreparation::FontPreparation()
    : m_thread([next = m_next.get_future()]() mutable {
        // Does nothing where the configuration is loaded already, so that whoever comes second uses ours.
        FcInit();
        if (const std::function<void()> work = next.get())
            work();
    })
{
}

FontPreparation::~FontPreparation()
{
    finish();
}

void FontPreparation::continueWith(std::function<void()> work)
{
    m_continued = true;
    m_next.set_value(std::move(work));
}

void FontPreparation::finish()
{
    if (!m_continued)
        continueWith({});
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform

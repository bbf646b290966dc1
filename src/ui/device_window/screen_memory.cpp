#include "ui/device_window/screen_memory.h"

void ScreenMemory::record(const QString& screen, const QRect& geometry, bool placedByUser)
{
    if (placedByUser || m_homeScreen.isEmpty())
        m_homeScreen = screen;
    if (screen == m_homeScreen)
        m_geometryAtHome = geometry;
}

void ScreenMemory::screenRemoved(const QString& screen, const QRect& availableArea, const QRect& geometry,
                                 bool heldWindow)
{
    const bool wasHome = screen == m_homeScreen && m_geometryAtHome.isValid();
    if (wasHome || heldWindow)
        m_removed = {screen, availableArea, wasHome ? m_geometryAtHome : geometry};
}

void ScreenMemory::screenAdded(const QString& screen)
{
    if (m_removed && m_removed->name == screen)
        m_removed->returned = true;
}

std::optional<QString> ScreenMemory::returnedScreen() const
{
    return m_removed && m_removed->returned ? std::optional(m_removed->name) : std::nullopt;
}

QRect ScreenMemory::formerGeometry(const QRect& availableArea) const
{
    if (!m_removed)
        return {};
    if (!m_removed->availableArea.isValid())
        return m_removed->windowGeometry;
    return m_removed->windowGeometry.translated(availableArea.topLeft() - m_removed->availableArea.topLeft());
}

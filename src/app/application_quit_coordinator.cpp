#include "app/application_quit_coordinator.h"

#include <QCoreApplication>

#include <utility>

void ApplicationQuitCoordinator::onShutdownFinished()
{
    // Not another quit request: that would ask each window whether it cares to close.
    if (m_quitRequested)
        QCoreApplication::exit(0);
}

bool ApplicationQuitCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != qApp)
        return false;
    if (!std::exchange(m_quitRequested, true))
        emit shutdownRequested();
    return true;
}

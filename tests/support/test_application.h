/*
 * Gives the tests a `QApplication` with Tarnix's name, version and data folders, which outlives
 * closed windows.
 */
#pragma once

#include "core/application_info.h"
#include "core/paths.h"
#include "platform/desktop/hidden_windows.h"
#include "platform/web_view/shared_context.h"

#include <QApplication>

/// An application object that is set up as Tarnix's own is.
class TestApplication : public QApplication {
public:
    TestApplication(int& argc, char** argv)
        : QApplication(withSharedContexts(argc), argv)
    {
        setApplicationName(kApplicationName);
        setApplicationVersion(::applicationVersion());
        setQuitOnLastWindowClosed(false);
        platform::keepHiddenWindowsHidden();
        ensureDataDirs();
    }

    ~TestApplication() override { sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private:
    // Called while the base class is being initialised, as sharing must be set up before
    // `QApplication` is constructed. `argc` stays a reference because `QApplication` keeps it.
    static int& withSharedContexts(int& argc)
    {
        platform::shareOpenGlContextsFromFirstUse();
        return argc;
    }
};

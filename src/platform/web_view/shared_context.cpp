#include "platform/web_view/shared_context.h"

#include <QGuiApplication>
#include <QOpenGLContext>

// Qt exports this without declaring it in its public headers. A context set here before the application
// object exists keeps that object from making one of its own; the attribute's users find it as before.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace platform {

namespace {

QOpenGLContext* g_firstUseContext = nullptr; // made before the application object, created at the first use

/// Runs while the application object goes, before the window system does.
void releaseFirstUseContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete g_firstUseContext;
    g_firstUseContext = nullptr;
}

} // namespace

void shareOpenGlContextsFromFirstUse()
{
    Q_ASSERT(!QCoreApplication::instance());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (g_firstUseContext)
        return;
    g_firstUseContext = new QOpenGLContext;
    qt_gl_set_global_share_context(g_firstUseContext);
    qAddPostRoutine(releaseFirstUseContext);
}

bool openSharedOpenGlContext()
{
    static const bool opened = [] {
        QOpenGLContext* const shared = QOpenGLContext::globalShareContext();
        if (shared && shared == g_firstUseContext) {
            // What the application object would have done, with the screen that it did not yet have then.
            shared->setScreen(QGuiApplication::primaryScreen());
            shared->setFormat(QSurfaceFormat::defaultFormat());
            return shared->create();
        }
        if (shared)
            return shared->isValid();
        QOpenGLContext probe;
        return probe.create();
    }();
    return opened;
}

} // namespace platform

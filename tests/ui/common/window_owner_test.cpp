/*
 * Checks that a window's owner can be set again after Qt has replaced its native window, without
 * hiding it. The result is read both from Qt and from the X server, since the two can disagree.
 */
#include "platform/desktop/window_owner.h"
#include "support/desktop.h"
#include "support/widgets/widget_checks.h"

#include <QOpenGLWidget>
#include <QWindow>

namespace {

class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a hide event and 0 for others. Returning false lets the window
        // handle the event as usual.
        hides += event->type() == QEvent::Hide;
        return false;
    }
};

/// What the X server holds of a window's owner.
QString ownerOnTheServer(const QWidget& window)
{
    return run("xprop", {"-id", QString::number(window.winId()), "WM_TRANSIENT_FOR"}).output;
}

TEST(WindowOwner, AWindowThatQtMakesAnewStaysUpAndGetsItsOwnerBack)
{
    QWidget owner;
    owner.setGeometry(100, 100, 300, 300);
    ASSERT_TRUE(showAndActivate(owner));
    QWidget owned(nullptr, Qt::FramelessWindowHint);
    owned.setGeometry(401, 100, 200, 300);
    platform::setWindowOwner(&owned, &owner);
    ASSERT_TRUE(showAndActivate(owned));
    // xprop prints window ids in hexadecimal, so the id is written that way for the search.
    const QString ownerId = QString("0x%1").arg(owner.winId(), 0, 16);
    ASSERT_TRUE(ownerOnTheServer(owned).contains(ownerId));

    // A window that gains an OpenGL widget is made anew, and Qt forgets its owner.
    const WId first = owned.winId();
    (new QOpenGLWidget(&owned))->hide();
    ASSERT_TRUE(waitUntil([&] { return owned.winId() != first && owned.windowHandle()->isExposed(); }));
    ASSERT_EQ(owned.windowHandle()->transientParent(), nullptr);

    // The filter is installed only now, so that hides during the remaking of the window are not
    // counted.
    HideCounter counter;
    owned.installEventFilter(&counter);
    platform::setWindowOwner(&owned, &owner);
    EXPECT_EQ(counter.hides, 0) << "a window hidden just after it was mapped may not come back";
    EXPECT_EQ(owned.windowHandle()->transientParent(), owner.windowHandle());
    // Qt's own record is checked at once, but the property reaches the server later and has to be
    // awaited.
    EXPECT_TRUE(waitUntil([&] { return ownerOnTheServer(owned).contains(ownerId); }))
        << qPrintable(ownerOnTheServer(owned));
    EXPECT_TRUE(owned.isVisible() && owned.windowHandle()->isExposed());
}

} // namespace

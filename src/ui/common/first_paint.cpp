#include "ui/common/first_paint.h"

#include <QEvent>
#include <QTimer>

namespace {

/// Lives as a child of the window until the work has run.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> work, std::chrono::milliseconds limit)
        : QObject(&window)
        , m_work(std::move(work))
    {
        window.installEventFilter(this);
        QTimer::singleShot(limit, this, &FirstPaintWatch::run);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued, as the picture reaches the screen only when the paint event has returned.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, &FirstPaintWatch::run, Qt::QueuedConnection);
        return false;
    }

private:
    void run()
    {
        if (!m_work) // the time limit and a paint can both come
            return;
        parent()->removeEventFilter(this);
        deleteLater();
        std::exchange(m_work, {})();
    }

    std::function<void()> m_work;
};

} // namespace

void runAfterFirstPaint(QWidget& window, std::function<void()> work, std::chrono::milliseconds limit)
{
    new FirstPaintWatch(window, std::move(work), limit);
}

#pragma once

#include <QThread>

#include <memory>

/// A thread with an event loop, and the objects that live on it. Destruction ends the loop, deletes
/// the objects on their own thread and waits for that.
class OwningThread {
public:
    explicit OwningThread(const QString& name)
    {
        m_thread.setObjectName(name);
        m_thread.start();
    }

    ~OwningThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    Q_DISABLE_COPY_MOVE(OwningThread)

    /// The object stays valid for as long as this thread.
    template <typename Object>
    Object* adopt(std::unique_ptr<Object> object)
    {
        object->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, object.get(), &QObject::deleteLater);
        return object.release();
    }

    QThread* thread() { return &m_thread; }

    /// Constructs the object on the calling thread, then adopts it.
    template <typename Object, typename... Args>
    Object* create(Args&&... args)
    {
        return adopt(std::make_unique<Object>(std::forward<Args>(args)...));
    }

private:
    QThread m_thread;
};

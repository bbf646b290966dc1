#pragma once

#include <QSharedPointer>
#include <QStringList>

#include <mutex>
#include <vector>

class BinderHostObject;

/// What a session holds beyond what there was at its start: descriptors, memory and host objects.
/// Made before the session.
class SessionCensus {
public:
    /// The most that a device may make one session hold: its calls' backlog and the responses in
    /// hand, each at its bound, and the files and encoders of the services, with room to spare.
    static constexpr size_t kMaxSessionBytes = size_t(512) << 20;

    SessionCensus();

    /// Notes an object that must be gone after the session.
    void watch(const QWeakPointer<BinderHostObject>& object);
    void checkMemory() const;
    /// For after the end of the session. Gives what is destroyed on this thread a moment to go.
    void checkNothingOutlives();

private:
    QStringList m_descriptors;
    size_t m_allocatedBytes;
    std::mutex m_mutex; ///< Guards m_watched.
    std::vector<QWeakPointer<BinderHostObject>> m_watched;
};

#pragma once

#include <QFlags>
#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <memory>
#include <vector>

struct pollfd;

namespace platform {

enum class PollEvent { Readable = 1, Writable = 2, Urgent = 4, Error = 8, HungUp = 16 };
Q_DECLARE_FLAGS(PollEvents, PollEvent)

/// Any number of sockets that someone else owns, watched from the event loop of this object's thread.
/// The set is described anew before each wait: `clear`, `add` for every socket, then `watch`.
///
/// A socket whose owner has more to write does not count as readable for its peer's end of stream alone.
/// libslirp would take that as leave to close, and drop what it has yet to write.
class PollSet : public QObject {
    Q_OBJECT

public:
    explicit PollSet(QObject* parent = nullptr);
    ~PollSet() override;

    void clear();
    /// Returns the index under which `readiness` reports the socket.
    int add(int descriptor, PollEvents interest);
    /// Makes `ready` follow the sockets added since `clear`. Unchanged sockets cost no system call.
    void watch();
    /// Stops watching a socket that is about to be closed.
    void forget(int descriptor);

    /// Asks the system, without waiting, what each socket is ready for.
    bool sample();
    PollEvents readiness(int index) const;

    std::vector<int> descriptors() const;

signals:
    /// Repeats for as long as a watched socket can be read or written.
    void ready();

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
        bool listed = false;
    };

    void keepNotifier(std::unique_ptr<QSocketNotifier>& notifier, bool wanted, int descriptor,
                      QSocketNotifier::Type type);

    std::vector<pollfd> m_entries;
    std::map<int, Watch> m_watches;
};

} // namespace platform

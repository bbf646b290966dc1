#pragma once

#include <QJsonObject>

#include <chrono>
#include <list>

/// How one answer goes wrong. README.md describes the fields, which may be combined.
struct Fault {
    bool drop = false;
    bool fail = false;
    bool stall = false;
    std::chrono::milliseconds delay{};
    int pieces = 1;
    std::chrono::milliseconds pause{};
    int corruptAt = -1;
    int resizeTo = -1;

    QByteArray damage(QByteArray answer) const;
};

/// The faults that wait for an answer to spoil, oldest first.
class Faults {
public:
    void add(const QJsonObject& description);
    void clear() { m_planned.clear(); }
    /// What happens to the next answer to this command: usually nothing.
    Fault take(int code);

private:
    struct Planned {
        Fault fault;
        int code;
        int skip;
        int count;
    };
    std::list<Planned> m_planned;
};

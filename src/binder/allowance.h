#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

/// Thrown by a host function that the device asks for more than its allowance. The call fails with
/// an error of the device's runtime that says why; the host has logged it once, when the
/// allowance ran out.
class AllowanceExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How many of something the device of one session may have the host hold for it at a time, such
/// as objects or open files. Thread-safe.
class Allowance {
    struct State;

public:
    /// One of them, held until it is destroyed.
    class Share {
    public:
        Share(Share&& other) noexcept = default;
        Share& operator=(Share&& other) noexcept;
        ~Share();

    private:
        friend class Allowance;
        explicit Share(std::shared_ptr<State> state);

        std::shared_ptr<State> m_state;
    };

    /// `what` names them in the plural, for the log and the device.
    Allowance(QString what, size_t limit);

    /// Throws AllowanceExceeded when all are held, after marking the current device call failed.
    Share take();
    /// One of them if any is left, for what the host would merely like to keep, such as a file that
    /// it could open again. Refuses quietly.
    std::optional<Share> tryTake();
    size_t held() const;
    size_t limit() const;

private:
    std::shared_ptr<State> m_state;
};

#pragma once

#include "control_server.h"

#include <QCborMap>

#include <coroutine>
#include <memory>
#include <optional>

namespace binder {

/// A call that has been sent to the host. It may be ignored, or awaited once in a `Job`.
class Call {
    struct State {
        std::optional<QCborMap> reply;
        std::coroutine_handle<> waiting;
    };

    template <bool Unwrap>
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }

        bool await_ready() const { return m_state->reply.has_value(); }
        void await_suspend(std::coroutine_handle<> job) const { m_state->waiting = job; }
        QCborValue await_resume() const
        {
            const QCborMap& reply = *m_state->reply;
            if (Unwrap && !reply[1].isTrue())
                throw std::runtime_error("a call to the host failed");
            return Unwrap ? reply[2][1] : QCborValue(reply);
        }

    private:
        std::shared_ptr<State> m_state;
    };

public:
    /// Gives the whole reply map, which is empty when the server was reset first.
    auto reply() const { return Awaiter<false>{m_state}; }
    /// Gives the value of the result, and throws when the call failed.
    auto operator co_await() const { return Awaiter<true>{m_state}; }

    bool isAnswered() const { return m_state->reply.has_value(); }

    void complete(const QCborMap& reply) const
    {
        m_state->reply = reply;
        if (const auto waiting = std::exchange(m_state->waiting, {}))
            waiting.resume();
    }

    /// Ends the job that waits for it without running any more of that.
    void abandon() const
    {
        if (const auto waiting = std::exchange(m_state->waiting, {}))
            waiting.destroy();
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// A control command that talks to the host step by step. It is a member coroutine taking
/// `(QJsonObject arguments, ControlServer::Reply)`; what it returns or throws becomes the reply.
struct Job {
    struct promise_type {
        promise_type(const auto& /*protocol*/, const QJsonObject&, const ControlServer::Reply& whenDone)
            : reply(whenDone)
        {
        }

        Job get_return_object() { return {}; }
        std::suspend_never initial_suspend() { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_value(const QJsonObject& result) { reply(result); }

        void unhandled_exception()
        try {
            throw;
        } catch (const std::exception& error) {
            reply({{"error", error.what()}});
        }

        ControlServer::Reply reply;
    };
};

} // namespace binder

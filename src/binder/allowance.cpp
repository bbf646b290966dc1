#include "binder/allowance.h"

#include "binder/vbinder.h"

#include <QDebug>

struct Allowance::State {
    State(QString what, size_t limit)
        : what(std::move(what))
        , limit(limit)
    {
    }

    const QString what;
    const size_t limit;
    std::mutex mutex; ///< Guards the members below.
    size_t held = 0;
    bool refusing = false; ///< Since the last refusal, the device has not let go of half.
};

Allowance::Allowance(QString what, size_t limit)
    : m_state(std::make_shared<State>(std::move(what), limit))
{
}

Allowance::Share Allowance::take()
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->held < m_state->limit) {
        ++m_state->held;
        return Share(m_state);
    }

    const QString reason
        = QStringLiteral("the host holds %1 %2 for the device, which must release some first")
              .arg(m_state->limit)
              .arg(m_state->what);
    // A device that does not let go may ask again and again; one line says it all.
    if (!std::exchange(m_state->refusing, true))
        qWarning().noquote() << "Refusing the device's calls:" << reason;
    VBinder::setCallError(QStringLiteral("java.lang.IllegalStateException"), reason);
    throw AllowanceExceeded(reason.toStdString());
}

std::optional<Allowance::Share> Allowance::tryTake()
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->held >= m_state->limit)
        return std::nullopt;
    ++m_state->held;
    return Share(m_state);
}

size_t Allowance::held() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->held;
}

size_t Allowance::limit() const
{
    return m_state->limit;
}

Allowance::Share::Share(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

Allowance::Share& Allowance::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        Share released(std::move(*this));
        m_state = std::move(other.m_state);
    }
    return *this;
}

Allowance::Share::~Share()
{
    if (m_state) {
        const std::lock_guard lock(m_state->mutex);
        // Only a device that has let go of much is told of the bound again.
        if (--m_state->held <= m_state->limit / 2)
            m_state->refusing = false;
    }
}

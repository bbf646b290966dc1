#include "media/sound_retry.h"

#include <QDebug>

#include <algorithm>
#include <utility>

SoundRetry::SoundRetry(QString what, Attempt attempt, QObject* parent)
    : QObject(parent)
    , m_what(std::move(what))
    , m_attempt(std::move(attempt))
    , m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SoundRetry::tryOnce);
}

void SoundRetry::start()
{
    m_timer.stop();
    m_interval = kFirstInterval;
    tryOnce();
}

void SoundRetry::lost()
{
    ++m_failures;
    if (m_open.isValid() && m_open.hasExpired(kSteadyRun.count()))
        m_interval = kFirstInterval;
    // A stream that ran for longer than the interval is opened again at once.
    m_timer.start(std::max<qint64>(0, m_interval.count() - m_lastTry.elapsed()));
    m_interval = std::min(m_interval * 2, kLongestInterval);
}

void SoundRetry::stop()
{
    m_timer.stop();
    m_interval = kFirstInterval;
    m_failures = 0;
    m_logged.clear();
}

void SoundRetry::tryOnce()
{
    m_lastTry.start();
    const std::optional<QString> failure = m_attempt();
    if (!failure) {
        if (std::exchange(m_failures, 0) > 0)
            qInfo().noquote() << m_what << "back";
        m_logged.clear();
        m_open.start();
        return;
    }
    ++m_failures;
    logFailure(*failure);
    // A try that waited longer than the interval for a server that did not answer is followed at once.
    m_timer.start(std::max<qint64>(0, m_interval.count() - m_lastTry.elapsed()));
    m_interval = std::min(m_interval * 2, kLongestInterval);
}

void SoundRetry::logFailure(const QString& reason)
{
    if (reason == m_logged)
        return;
    m_logged = reason;
    qWarning().noquote() << reason;
}

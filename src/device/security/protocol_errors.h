#pragma once

#include <stdexcept>

/// A failed GCM tag, MAC, counter or signature: the peer holds other keys, or the message was changed.
class SecurityError : public std::logic_error {
public:
    SecurityError()
        : std::logic_error("security")
    {
    }
};

/// The stick answered that it has no binding for this host.
class UnknownHostError : public std::runtime_error {
public:
    UnknownHostError()
        : std::runtime_error("host is not registered")
    {
    }
};

/// A message did not reach the stick, or no reply came back. Says nothing about keys or bindings.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline void requireState(bool allowed)
{
    if (!allowed)
        throw std::logic_error("invalid state");
}

inline void requireInput(bool wellFormed)
{
    if (!wellFormed)
        throw std::invalid_argument("invalid input");
}

inline void requireAuthentic(bool authentic)
{
    if (!authentic)
        throw SecurityError();
}

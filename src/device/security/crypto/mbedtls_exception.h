#pragma once

#include <stdexcept>

/// A failed call into the crypto library.
class MbedtlsException : public std::runtime_error {
public:
    explicit MbedtlsException(int code);

    /// The library's negative error code.
    int code() const { return m_code; }

private:
    int m_code;
};

/// Throws when `result` is an error code, and otherwise returns it.
int checkMbedtls(int result);

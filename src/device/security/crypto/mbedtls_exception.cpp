/*
 * Turns negative library codes into exceptions and passes other results through, such as the
 * lengths that DER writers return.
 */
#include "device/security/crypto/mbedtls_exception.h"

#include <QString>

#include <cstdlib>

MbedtlsException::MbedtlsException(int code)
    : std::runtime_error(QString::asprintf("mbedtls error -0x%x", std::abs(code)).toStdString())
    , m_code(code)
{
}

int checkMbedtls(int result)
{
    if (result < 0)
        throw MbedtlsException(result);
    return result;
}

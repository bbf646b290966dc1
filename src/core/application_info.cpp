#include "core/application_info.h"

QString applicationVersion()
{
    return TARNIX_VERSION;
}

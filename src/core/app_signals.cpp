#include "core/app_signals.h"

AppSignals& AppSignals::instance()
{
    static AppSignals hub;
    return hub;
}

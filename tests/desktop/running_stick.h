#pragma once

#include "core/config_manager.h"
#include "support/security/stick_security.h"
#include "support/support.h"

/// A stick that is bound to this host and runs its system before Tarnix starts.
class RunningStick : public SimulatedStick {
public:
    RunningStick()
        : SimulatedStick(QJsonObject{{"mode", "os"}})
    {
        bindToThisHost(*this);
        ConfigManager(serial()).setDeviceName("Pocket");
    }
};

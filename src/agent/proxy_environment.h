#pragma once

#include <string>

/// True when a proxy variable names this machine's discard port, through which no page would load.
/// `details`, which may be null, then lists the variables, without the credentials in them.
bool checkProxyEnvironment(std::string* details);

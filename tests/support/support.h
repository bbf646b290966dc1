#pragma once

// What nearly every test needs.

#include "support/files.h"
#include "support/locations.h"
#include "support/log_capture.h"
#include "support/printers.h"
#include "support/run.h"
#include "support/wait.h"

#include <gtest/gtest.h>

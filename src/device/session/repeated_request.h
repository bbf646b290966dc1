#pragma once

#include "device/link/usb_cmd_handler.h"

/// A lost answer leaves the host unsure whether the device did what it was asked, so each request of a start
/// is asked again, as often as this in all. Every one of them does no harm when repeated.
inline constexpr int kAsksPerRequest = 3;

/// Sends one request, which completes exactly once unless it is cancelled.
using RepeatableRequest = std::function<void(UsbCmdHandler::Completion completion)>;

/// Sends `request`, and again at once after each failure while `stillWanted` holds, up to `kAsksPerRequest`
/// times in all; `completion` then has the last outcome, unless it is no longer wanted. `what` names the
/// request in the log.
void askRepeatedly(const char* what, RepeatableRequest request, std::function<bool()> stillWanted,
                   UsbCmdHandler::Completion completion);

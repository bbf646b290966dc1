#pragma once

#include "fuzz/step_values.h"

#include <QCborArray>

class BinderHostObject;

struct DrawnCall {
    int function = 0;
    QCborArray arguments;
};

/// A call to `object`, which is null when it has gone. Most variants pick one of its functions and
/// arguments of the right types; the others send the rest of the step as arguments as they stand.
/// `objects` are the ids of the host objects known to the device, which some arguments name.
DrawnCall drawCall(const BinderHostObject* object, uint8_t variant, StepValues& values,
                   const QList<qint64>& objects);

/// Aborts unless drawCall knows every function of the object, and what it draws for each fits.
void checkFullyDrawn(const BinderHostObject& object, const QList<qint64>& objects);

/*
 * Exports one function under its plain C name, whose fixed answer shows a test that the module's
 * code really runs.
 */
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int tarnixTestAnswer()
{
    return 42;
}

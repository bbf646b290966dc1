/*
 * Enters the sandbox, silences Qt's debug and info messages, then runs the benchmark under a
 * TestApplication.
 */
#include "support/bench.h"
#include "support/sandbox.h"
#include "support/test_application.h"

#include <QLoggingCategory>

int main(int argc, char** argv)
{
    enterSandbox(argc, argv);
    QLoggingCategory::setFilterRules("*.debug=false\n*.info=false");
    const TestApplication application(argc, argv);
    return runBench();
}

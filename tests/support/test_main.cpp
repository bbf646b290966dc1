/*
 * Runs the tests inside the sandbox with one application object; `--gtest_list_tests` gets
 * neither, as listing runs no test.
 */
#include "support/sandbox.h"
#include "support/test_application.h"

#include <gmock/gmock.h>

#include <algorithm>

int main(int argc, char** argv)
{
    const bool onlyLists
        = std::find(argv, argv + argc, std::string_view("--gtest_list_tests")) != argv + argc;
    if (!onlyLists)
        enterSandbox(argc, argv);

    testing::InitGoogleMock(&argc, argv);
    std::optional<TestApplication> application;
    if (!onlyLists)
        application.emplace(argc, argv);
    return RUN_ALL_TESTS();
}

#include "platform/program_module.h"
#include "support/log_capture.h"
#include "support/support.h"

using platform::ModuleState;
using platform::ProgramModule;

namespace {

using Answer = int();

TEST(ProgramModule, LoadsOnlyAModuleOfItsOwnBuild)
{
    const std::pair<const char*, ModuleState> cases[] = {
        {"tarnix_test_module_same", ModuleState::Usable},
        {"tarnix_test_module_another", ModuleState::OfAnotherBuild},
        {"tarnix_test_module_unmarked", ModuleState::OfAnotherBuild},
        {"tarnix_test_module_absent", ModuleState::Missing},
    };
    for (const auto& [name, state] : cases) {
        const ProgramModule module(name);
        EXPECT_EQ(module.state(), state) << name;
        Answer* const answer = module.function<Answer>("tarnixTestAnswer");
        if (state == ModuleState::Usable) {
            ASSERT_NE(answer, nullptr) << name;
            EXPECT_EQ(answer(), 42);
        } else {
            EXPECT_EQ(answer, nullptr) << name;
        }
    }
}

TEST(ProgramModule, SaysOnceThatAModuleIsOfAnotherBuild)
{
    const LogCapture log;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ProgramModule module("tarnix_test_module_another");
        EXPECT_EQ(module.function<Answer>("tarnixTestAnswer"), nullptr);
        EXPECT_EQ(module.function<Answer>("tarnixTestAnswer"), nullptr);
    }
    EXPECT_EQ(log.count("another build of Tarnix"), 1) << qPrintable(log.text());
}

} // namespace

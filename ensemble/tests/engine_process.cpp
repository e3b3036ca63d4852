/*
 * Runs the engine as a child process that takes its journal and target from the test process's own
 * environment. These settings outlast the child, so a later one given no target or journal path
 * inherits the previous values.
 */
#include "ensemble/tests/engine_process.h"

#include <cstdio>

#include "platform/process.h"

namespace brisel::ensemble::testing {

namespace {

// The environment is set before the child starts, which inherits it.
const std::string& with_environment(const std::string& journal_path, const char* target,
                                    const std::string& command) {
    if (target != nullptr) platform::env_set("BRISEL_CIBLE", target);
    if (!journal_path.empty()) {
        // Lines left by an earlier run must not be read as this one's.
        std::remove(journal_path.c_str());
        platform::env_set("BRISEL_JOURNAL", journal_path.c_str());
    }
    // Refers to the caller's temporary, which lives until the base constructor returns.
    return command;
}

}  // namespace

std::string engine_path() { return platform::testing::executable_beside_test("../brisel"); }

std::string scratch_path(const std::string& name) {
    return platform::testing::scratch_path("brisel_e2e", name);
}

EngineProcess::EngineProcess(const std::string& name, const std::string& journal_path, const char* target)
    : ChildProcess(name, with_environment(journal_path, target, engine_path())) {}

}  // namespace brisel::ensemble::testing

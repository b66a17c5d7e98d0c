// "quendrel --version" and "quendrel version", run as a user runs them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core/version.h"

namespace quendrel {
namespace {

struct ProgramRun {
    std::string output;
    int exitCode;
};

ProgramRun runProgram(const std::string& arguments) {
    const std::string command = std::string("'") + QUENDREL_BINARY + "' " + arguments + " </dev/null";
    ProgramRun run{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[256];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, count);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The engine's name as the "uci" reply gives it, then the build.
TEST(VersionCommand, OneLineWithNameAndTarget) {
    for (const char* spelling : {"--version", "version"}) {
        const ProgramRun run = runProgram(spelling);
        EXPECT_EQ(run.exitCode, 0) << spelling;
        // The line the library describes, built with the executable's flags.
        EXPECT_EQ(run.output, versionLine() + "\n") << spelling;
        EXPECT_EQ(run.output.rfind("Quendrel v2.20 x64 ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(cpuTarget()), std::string::npos) << run.output;
    }
}

TEST(VersionCommand, TargetNamesTheBuildKind) {
#if defined(QUENDREL_NATIVE_BUILD)
    EXPECT_EQ(cpuTarget().rfind("native", 0), 0u) << cpuTarget();
#elif defined(QUENDREL_TIER)
    // "x86-64 (portable)" or "x86-64-bmi2: ...": the tier's name, then its features.
    const std::string target = cpuTarget();
    EXPECT_TRUE(target.rfind(QUENDREL_TIER " ", 0) == 0 || target.rfind(QUENDREL_TIER ":", 0) == 0) << target;
#else
    EXPECT_EQ(cpuTarget().find("native"), std::string::npos) << cpuTarget();
#endif
}

}  // namespace
}  // namespace quendrel

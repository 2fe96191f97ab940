// A program's command line for real: the listed programs' executables list
// their options with --help, and a bad option is one line on standard error
// and exit status 2 before anything starts (no window is looked for, the
// terminal is not touched).
#include <gtest/gtest.h>

#include <string>

#include "support/e2e_support.h"
#include "support/paths.h"

namespace {

TEST(CommandLine, EveryProgramListsItsOptionsAndRefusesBadOnesBeforeStarting) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto programs = test_support::programNames();
    ASSERT_FALSE(programs.empty()) << "no programs.txt in " << test_support::buildDir();
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const std::string exe = e2e::programPath(program);
        if (exe.empty()) GTEST_SKIP() << program << " is not built";
        // A display is named: a program that went on would open a window
        // or say it cannot; standard input is a terminal's stand-in that a
        // started text program would read.
        const std::string script =
            "export DISPLAY=:9999\n'" + exe + "' --help > help 2> help.err\necho $? > help.status\n'" + exe +
            "' --pause-when-away --speed 5 < /dev/zero > bad.out 2> bad.err\necho $? > bad.status\n";
        ASSERT_EQ(e2e::runScript(dir, script, false), 0) << dir.read("script.log");
        EXPECT_EQ(dir.read("help.status"), "0\n");
        EXPECT_EQ(dir.read("help").rfind("usage: " + std::string(program) + " [OPTION]...\n", 0), 0u)
            << dir.read("help");
        EXPECT_NE(dir.read("help").find("--pause-when-away"), std::string::npos);
        EXPECT_EQ(dir.read("help.err"), "");
        EXPECT_EQ(dir.read("bad.status"), "2\n");
        EXPECT_EQ(dir.read("bad.err"),
                  std::string(program) + ": --speed wants a whole number from 10 to 400, not \"5\"\n");
        EXPECT_EQ(dir.read("bad.out"), "");
    }
}

}  // namespace

// Whole screens that must never change, run through the replay core from the
// program's start and compared with the dumps in tests/golden/screens/.
//
// The dumps are written by a run, never by hand. After a change that is meant
// to alter one of these screens, write them again and review the diff:
//   SUITE_UPDATE_GOLDENS=1 build/test_golden
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/screen/screen.h"
#include "replay/replay_core.h"
#include "support/paths.h"

namespace {

struct GoldenScreen {
    const char* name;  // the dump is screens/NAME.txt
    const char* program;
    const char* keys;
};

void PrintTo(const GoldenScreen& s, std::ostream* os) { *os << s.name; }

const GoldenScreen kScreens[] = {
    {"skylaro-menu", "skylaro", ""},                 // in graphics mode
    {"skylaro-options", "skylaro", "o"},             // the settings at start-up
    {"skylaro-game-over", "skylaro", "s"},           // unsteered, the plane crashes
    {"melody-menu", "melody", ""},                   // the title in characters
    {"melody-settings", "melody", "e"},              // before any are made
    {"babble-menu", "babble", ""},                   // its own spelling
    {"diagnose-result", "diagnose", "anna{enter}"},  // sums, number and diagnosis
};

// A screen as text that reads in a diff: the exit status and display mode,
// then in text mode the cursor, the 25 rows and their foreground colours (a
// hex digit a cell); in graphics mode a line for each pixel row, a hex digit
// a pixel with black as '.', the black end of the row left off.
std::string screenDump(const replay::Run& run) {
    std::ostringstream out;
    out << "status " << run.status << '\n';
    if (run.screen.mode == plat::DisplayMode::Text) {
        out << "text mode, cursor at column " << run.screen.cursorColumn << " row " << run.screen.cursorRow << '\n'
            << run.text << "colours\n"
            << run.attributes;
        return out.str();
    }
    static constexpr char kDigits[] = ".123456789abcdef";
    out << "graphics mode\n";
    for (int y = 0; y < plat::kScreenHeight; ++y) {
        std::string row;
        for (int x = 0; x < plat::kScreenWidth; ++x) row.push_back(kDigits[run.screen.graphics.at(x, y) & 0x0F]);
        row.erase(row.find_last_not_of('.') + 1);
        out << row << '\n';
    }
    return out.str();
}

std::filesystem::path dumpPath(const GoldenScreen& s) {
    return test_support::sourceDir() / "tests" / "golden" / "screens" / (std::string(s.name) + ".txt");
}

class Golden : public testing::TestWithParam<GoldenScreen> {};

TEST_P(Golden, ScreenIsUnchanged) {
    const GoldenScreen& s = GetParam();
    const std::string dump = screenDump(replay::runInMemory(s.program, s.keys));
    const std::filesystem::path path = dumpPath(s);
    const char* update = std::getenv("SUITE_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << dump;
        std::cout << "wrote " << path.string() << '\n';
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no dump " << path << ": SUITE_UPDATE_GOLDENS=1 build/test_golden writes it";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(dump, expected.str()) << s.program << " with keys \"" << s.keys << "\" no longer shows " << path;
}

INSTANTIATE_TEST_SUITE_P(Screens, Golden, testing::ValuesIn(kScreens), [](const auto& test) {
    std::string name = test.param.name;
    std::erase(name, '-');
    return name;
});

}  // namespace

// The backend a user chooses through SKYLARO_BACKEND, and what a value that
// names none gets.
#include <gtest/gtest.h>

#include <string>

#include "platform/launcher/launcher.h"
#include "support/e2e_support.h"

namespace {

TEST(BackendChoice, NamesAreReadExactlyAndAnythingElseIsRefused) {
    EXPECT_EQ(plat::backendWish(nullptr), plat::BackendWish::Any);
    EXPECT_EQ(plat::backendWish(""), plat::BackendWish::Any);
    EXPECT_EQ(plat::backendWish("window"), plat::BackendWish::Window);
    EXPECT_EQ(plat::backendWish("terminal"), plat::BackendWish::Terminal);
    for (const char* bad : {"Window", "term", "terminal ", "sdl", "window,terminal"}) {
        EXPECT_FALSE(plat::backendWish(bad).has_value()) << bad;
    }
}

TEST(BackendChoice, TheVariablePicksTheBackendOrStopsTheProgram) {
    struct Case {
        const char* name;
        std::string environment;  // for env(1)
        std::string status;
        bool ran;               // the program read its keys
        std::string stderrHas;  // empty: nothing on standard error
    };
    // DISPLAY names a display that is not there: the program tries a window
    // only when it may, and says so when it cannot have one.
    const Case cases[] = {
        {"unset, no display: the terminal", "-u DISPLAY -u WAYLAND_DISPLAY -u SKYLARO_BACKEND", "0\n", true, ""},
        {"terminal, with a display named", "DISPLAY=:9999 SKYLARO_BACKEND=terminal", "0\n", true, ""},
        {"unset, a display named that fails: said, then the terminal", "-u SKYLARO_BACKEND DISPLAY=:9999", "0\n", true,
         "hostprobe: the display :9999 did not answer; running in the terminal\n"},
        {"window, with no display", "-u DISPLAY -u WAYLAND_DISPLAY SKYLARO_BACKEND=window", "1\n", false,
         "SKYLARO_BACKEND=window, but no window can be opened: DISPLAY is not set\n"},
        {"window, a display named that fails", "-u WAYLAND_DISPLAY DISPLAY=:9999 SKYLARO_BACKEND=window", "1\n", false,
         "SKYLARO_BACKEND=window, but no window can be opened: the display :9999 did not answer\n"},
        {"a value that names no backend", "SKYLARO_BACKEND=sdl", "2\n", false,
         "SKYLARO_BACKEND=sdl is not a backend: use window or terminal"},
        // An escape sequence in the value is not passed on to the terminal.
        {"a value with an escape in it", "SKYLARO_BACKEND=\"$(printf 'x\\033[2Jy')\"", "2\n", false,
         "SKYLARO_BACKEND=x?[2Jy is not a backend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ScratchDir dir;
        const std::string script = "printf 'a\\033' | env " + c.environment +
                                   " SUITE_HOST_PROBE=keys SUITE_HOST_PROBE_OUT=$PWD/codes \"$EXE\""
                                   " > out.txt 2> err.txt\necho $? > status\n";
        ASSERT_EQ(e2e::runScript(dir, script, false, 20), 0) << dir.read("script.log");
        EXPECT_EQ(dir.read("status"), c.status) << dir.read("err.txt");
        const std::string err = dir.read("err.txt");
        if (c.stderrHas.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
        }
        if (c.ran) {
            EXPECT_EQ(dir.read("codes"), "97 27 ");
            EXPECT_EQ(dir.read("out.txt"), "keys\n");  // the terminal's final screen as plain lines
        } else {
            EXPECT_EQ(dir.read("out.txt"), "");
        }
    }
}

}  // namespace

// Game controllers in a real window under Xvfb: the pad probe, named
// skylaro so the window gives it skylaro's buttons, plugs SDL's virtual
// controllers into its own process (one before its window opens, others
// while it runs) and reads the keys they make. Skipped where xvfb-run,
// xdotool or xwininfo is missing (failed in CI).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/e2e_support.h"

namespace {

// One line of the probe's log: a key read, or (code -1) a step the probe took.
struct Entry {
    std::string phase;
    int code = 0;
    double ms = 0;
};

class Gamepad : public testing::Test {
protected:
    void SetUp() override {
        E2E_REQUIRE_TOOLS("xvfb-run", "xdotool", "xwininfo");
        ASSERT_FALSE(dir.path().empty());
    }

    std::string log() {
        return dir.read("script.log") + dir.read("program.log") + dir.read("tools.log") + dir.read("pad.log");
    }

    void readLog() {
        std::istringstream in(dir.read("pad.log"));
        Entry e;
        while (in >> e.phase >> e.code >> e.ms) entries.push_back(e);
    }

    // The codes read in `phase`, in order.
    std::vector<int> codes(const std::string& phase) const {
        std::vector<int> out;
        for (const auto& e : entries) {
            if (e.phase == phase && e.code >= 0) out.push_back(e.code);
        }
        return out;
    }

    // When each key of `phase` came (an extended key's first code).
    std::vector<double> keyTimes(const std::string& phase) const {
        std::vector<double> out;
        bool second = false;
        for (const auto& e : entries) {
            if (e.phase != phase || e.code < 0) continue;
            if (!second) out.push_back(e.ms);
            second = !second && e.code == 0;
        }
        return out;
    }

    bool marked(const std::string& phase) const {
        for (const auto& e : entries) {
            if (e.phase == phase && e.code < 0) return true;
        }
        return false;
    }

    e2e::ScratchDir dir;
    std::vector<Entry> entries;
};

constexpr int kUp = 72, kDown = 80, kRight = 77;

TEST_F(Gamepad, ControllerKeysFromPluggingInToPullingOut) {
    const std::string script =
        "export SDL_AUDIODRIVER=dummy SUITE_HOST_PROBE=pad SUITE_HOST_PROBE_TITLE=skylaro"
        " SUITE_HOST_PROBE_OUT=$PWD/pad.log\n" +
        e2e::startWindowed("\"$EXE\"", "skylaro") + "wait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    readLog();
    ASSERT_TRUE(marked("focused")) << "the window never had the keyboard focus\n" << log();
    ASSERT_TRUE(marked("done")) << log();
    EXPECT_EQ(dir.read("status"), "0\n") << log();
    EXPECT_EQ(codes("idle"), std::vector<int>{}) << log();

    // The d-pad held: Up at once, again after the PC's half second, then
    // 10.9 a second; nothing once it is let go.
    EXPECT_EQ(codes("up-held"), (std::vector<int>{0, kUp, 0, kUp, 0, kUp, 0, kUp, 0, kUp, 0, kUp, 0, kUp, 0, kUp}))
        << log();
    const auto up = keyTimes("up-held");
    if (up.size() == 8) {
        EXPECT_GE(up[1] - up[0], 450) << log();
        EXPECT_LE(up[1] - up[0], 800) << log();
        const double interval = (up[7] - up[1]) / 6;
        EXPECT_GE(interval, 80) << log();
        EXPECT_LE(interval, 130) << log();
    }
    EXPECT_EQ(codes("up-released"), std::vector<int>{}) << log();
    EXPECT_EQ(codes("down"), (std::vector<int>{0, kDown})) << log();

    // A, B, X, Y, Start, Back: skylaro's Space, Enter, S, C, P (pause), Esc.
    EXPECT_EQ(codes("buttons"), (std::vector<int>{' ', '\r', 's', 'c', 'p', 27})) << log();

    // The stick: only past its dead zone, and once until it comes back to rest.
    EXPECT_EQ(codes("stick-inside"), std::vector<int>{}) << log();
    EXPECT_EQ(codes("stick-up"), (std::vector<int>{0, kUp})) << log();
    EXPECT_EQ(codes("stick-easing"), std::vector<int>{}) << log();
    EXPECT_EQ(codes("stick-rest"), std::vector<int>{}) << log();
    EXPECT_EQ(codes("stick-right"), (std::vector<int>{0, kRight})) << log();
    EXPECT_EQ(codes("stick-right-rest"), std::vector<int>{}) << log();

    // A wait for a key reads the controller often: each Start pressed
    // during one comes within a fraction of the backend's longest sleep.
    EXPECT_EQ(codes("start-waited"), (std::vector<int>{'p', 'p', 'p'})) << log();
    double pressed = -1;
    int waited = 0;
    for (const auto& e : entries) {
        if (e.phase == "start-pressed") pressed = e.ms;
        if (e.phase == "start-waited" && e.code >= 0) {
            ++waited;
            EXPECT_GE(pressed, 0) << log();
            EXPECT_LT(e.ms - pressed, 100) << "Start number " << waited << '\n' << log();
        }
    }
    EXPECT_EQ(codes("start-released"), std::vector<int>{}) << log();

    // Two controllers: one keeps repeating what it holds whatever the other does.
    EXPECT_EQ(codes("other-plugged"), std::vector<int>{}) << log();
    EXPECT_EQ(codes("first-holds-up"), (std::vector<int>{0, kUp})) << log();
    EXPECT_EQ(codes("first-stick-up"), (std::vector<int>{0, kUp})) << log();
    EXPECT_EQ(codes("other-holds-down"), (std::vector<int>{0, kDown})) << log();
    EXPECT_EQ(codes("first-holds-down-too"), std::vector<int>{}) << log();
    // Each phase only repeats the key of its press: the first repeat comes
    // the PC's half second after it, none sooner.
    const struct {
        const char* press;
        const char* phase;
        int key;
    } held[] = {{"first-holds-up", "other-unplugged", kUp},
                {"first-stick-up", "other-stick-drifts", kUp},
                {"other-holds-down", "first-still-holds-down", kDown}};
    for (const auto& h : held) {
        SCOPED_TRACE(h.phase);
        const auto repeated = codes(h.phase);
        EXPECT_GE(repeated.size(), 4u) << log();
        for (std::size_t i = 0; i < repeated.size(); ++i) EXPECT_EQ(repeated[i], i % 2 == 0 ? 0 : h.key) << log();
        const auto first = keyTimes(h.press);
        const auto repeats = keyTimes(h.phase);
        if (!first.empty() && !repeats.empty()) {
            EXPECT_GE(repeats[0] - first[0], 450) << log();
        }
    }
    EXPECT_EQ(codes("first-lets-go"), std::vector<int>{}) << log();
    EXPECT_EQ(codes("first-stick-rests"), std::vector<int>{}) << log();

    // A held: Space, repeated; the controller pulled out: no more.
    const auto heldA = codes("held-a");
    EXPECT_GE(heldA.size(), 2u) << log();
    for (const int c : heldA) EXPECT_EQ(c, ' ') << log();
    EXPECT_EQ(codes("unplugged"), std::vector<int>{}) << log();
}

}  // namespace

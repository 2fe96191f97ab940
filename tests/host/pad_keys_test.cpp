// A gamepad as keys: the controls table's buttons, the arrows from the d-pad
// and the stick, and the repeat of a held button.
#include "platform/host/pad_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard/key_codes.h"

namespace {

using namespace std::chrono_literals;
using plat::Key;
using plat::pad::Button;
using plat::pad::PadInput;
using plat::pad::PadKey;
using Kind = PadKey::Kind;

PadKey key(Key k) { return {Kind::Key, k}; }
const PadKey kUp = key(Key::scan(plat::kScanUp));
const PadKey kDown = key(Key::scan(plat::kScanDown));
const PadKey kLeft = key(Key::scan(plat::kScanLeft));
const PadKey kRight = key(Key::scan(plat::kScanRight));

// Buttons A..Start: a character, an extended key, Ctrl-Break, nothing.
plat::pad::ProgramButtons testButtons() {
    return {key(Key::character(' ')), key(Key::scan(59)),      PadKey{Kind::Break, {}}, PadKey{},
            key(Key::character(27)),  key(Key::character('p'))};
}

TEST(PadTable, TakesEachProgramsButtonsFromTheControlsTable) {
    struct Case {
        const char* program;
        Button button;
        PadKey want;
    };
    const Case cases[] = {
        {"skylaro", Button::A, key(Key::character(plat::kSpace))},
        {"skylaro", Button::B, key(Key::character(plat::kEnter))},
        {"skylaro", Button::X, key(Key::character('s'))},
        {"skylaro", Button::Start, key(Key::character('p'))},
        {"skylaro", Button::Back, key(Key::character(plat::kEsc))},
        {"spiral", Button::Back, key(Key::character(plat::kEsc))},
        {"diagnose", Button::B, key(Key::character(plat::kBackspace))},
        {"melody", Button::A, key(Key::character('p'))},
        {"babble", Button::A, key(Key::character('g'))},
    };
    for (const auto& c : cases) {
        const auto* buttons = plat::pad::buttonsFor(c.program);
        ASSERT_NE(buttons, nullptr) << c.program;
        EXPECT_EQ((*buttons)[static_cast<std::size_t>(c.button)], c.want)
            << c.program << " button " << static_cast<int>(c.button);
    }
    EXPECT_EQ(plat::pad::buttonsFor("demo"), nullptr);
    EXPECT_EQ(plat::pad::buttonsFor(""), nullptr);
}

class PadInputTest : public ::testing::Test {
protected:
    PadInput pad{testButtons()};
    PadInput::Clock::time_point t0 = PadInput::Clock::now();
    std::vector<PadKey> out;

    // The keys sent by looking at the pad every millisecond from `from` to `to` (ms after t0).
    std::vector<std::pair<int, PadKey>> run(int from, int to) {
        std::vector<std::pair<int, PadKey>> sent;
        for (int ms = from; ms <= to; ++ms) {
            out.clear();
            pad.repeat(t0 + std::chrono::milliseconds(ms), out);
            for (const auto& k : out) sent.emplace_back(ms, k);
        }
        return sent;
    }
};

TEST_F(PadInputTest, AHeldButtonSendsItsKeyThenRepeatsLikeAPcKeyUntilReleased) {
    pad.button(Button::A, true, t0, out);
    ASSERT_EQ(out, std::vector<PadKey>{key(Key::character(' '))});
    const auto sent = run(1, 800);
    // After 500 ms, then every 91.7 ms: at 500, 592, 684, 776.
    ASSERT_EQ(sent.size(), 4U);
    EXPECT_EQ(sent[0].first, 500);
    EXPECT_EQ(sent[1].first, 592);
    EXPECT_EQ(sent[3].first, 776);
    for (const auto& [ms, k] : sent) EXPECT_EQ(k, key(Key::character(' '))) << ms;

    out.clear();
    pad.button(Button::A, false, t0 + 801ms, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(pad.nextRepeat().has_value());
    EXPECT_TRUE(run(801, 2000).empty());
}

TEST_F(PadInputTest, OnlyTheLastButtonPressedRepeats) {
    pad.button(Button::Up, true, t0, out);
    pad.button(Button::A, true, t0 + 300ms, out);
    EXPECT_EQ(out, (std::vector<PadKey>{kUp, key(Key::character(' '))}));
    // Up's repeat was due at 500: A's comes at 800.
    auto sent = run(0, 850);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0], std::make_pair(800, key(Key::character(' '))));
    // Releasing Up, still held but not repeating, leaves A repeating; releasing A ends it, Up stays quiet.
    out.clear();
    pad.button(Button::Up, false, t0 + 851ms, out);
    EXPECT_EQ(run(851, 900).size(), 1U);
    pad.button(Button::A, false, t0 + 901ms, out);
    EXPECT_TRUE(run(901, 3000).empty());
    EXPECT_TRUE(out.empty());
}

TEST_F(PadInputTest, ALateLookSendsOneRepeatNotABurst) {
    pad.button(Button::Down, true, t0, out);
    out.clear();
    pad.repeat(t0 + 3s, out);
    EXPECT_EQ(out, std::vector<PadKey>{kDown});
    ASSERT_TRUE(pad.nextRepeat().has_value());
    EXPECT_EQ(*pad.nextRepeat(), t0 + 3s + plat::pad::kRepeatInterval);
}

TEST_F(PadInputTest, ButtonsWithoutAKeySendNothingAndCtrlBreakDoesNotRepeat) {
    pad.button(Button::Y, true, t0, out);
    EXPECT_TRUE(out.empty());
    pad.button(Button::X, true, t0, out);
    EXPECT_EQ(out, (std::vector<PadKey>{PadKey{Kind::Break, {}}}));
    EXPECT_TRUE(run(1, 2000).empty());
    // The second button's extended key comes as its scan code.
    out.clear();
    pad.button(Button::B, true, t0 + 2001ms, out);
    EXPECT_EQ(out, std::vector<PadKey>{key(Key::scan(59))});
}

TEST_F(PadInputTest, DpadAndStickOnOneArrowPressItOnceAndReleaseItWhenBothLetGo) {
    pad.button(Button::Left, true, t0, out);
    pad.stick(-30000, 0, t0 + 10ms, out);
    EXPECT_EQ(out, std::vector<PadKey>{kLeft});
    pad.button(Button::Left, false, t0 + 20ms, out);
    ASSERT_TRUE(pad.nextRepeat().has_value()) << "the stick still holds it";
    pad.stick(0, 0, t0 + 30ms, out);
    EXPECT_FALSE(pad.nextRepeat().has_value());
    pad.stick(-30000, 0, t0 + 40ms, out);
    EXPECT_EQ(out, (std::vector<PadKey>{kLeft, kLeft}));
}

TEST_F(PadInputTest, TheStickPressesPastHalfWayAndReleasesBelowAQuarter) {
    struct Step {
        int x, y;
        std::vector<PadKey> sent;
    };
    const Step steps[] = {
        {0, -16000, {}},           // not yet half way
        {0, -16384, {kUp}},        // half way up
        {0, -9000, {}},            // still held above a quarter
        {0, -16384, {}},           // no second press while held
        {0, -8000, {}},            // released
        {0, -20000, {kUp}},        // pressed again
        {0, 20000, {kDown}},       // a flick to the other side
        {20000, 20000, {kRight}},  // a diagonal holds both
        {-20000, 0, {kLeft}},     {0, 0, {}},
    };
    int ms = 0;
    for (const auto& s : steps) {
        out.clear();
        pad.stick(s.x, s.y, t0 + std::chrono::milliseconds(ms += 10), out);
        EXPECT_EQ(out, s.sent) << "stick at " << s.x << ", " << s.y;
    }
    EXPECT_FALSE(pad.nextRepeat().has_value());
}

TEST_F(PadInputTest, ReleasingAllStopsTheRepeatAndLetsButtonsPressAgain) {
    pad.button(Button::Start, true, t0, out);
    pad.releaseAll();
    EXPECT_TRUE(run(0, 1000).empty());
    out.clear();
    pad.button(Button::Start, true, t0 + 1001ms, out);
    EXPECT_EQ(out, std::vector<PadKey>{key(Key::character('p'))});
}

}  // namespace

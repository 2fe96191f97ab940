// The window backend for real: a program in an SDL window under Xvfb, keys
// sent through the X server, the picture grabbed back, sound written by SDL's
// disk audio driver. Skipped where xvfb-run, xdotool, xwininfo or
// ImageMagick's import is missing; in CI (CI=true) that fails them instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/headless/headless_backend.h"
#include "platform/output/render.h"
#include "platform/platform.h"
#include "platform/present/frame_presenter.h"
#include "platform/screen/palette.h"
#include "platform/time/timing.h"
#include "support/e2e_support.h"
#include "support/probes.h"
#include "support/signal_analysis.h"

namespace {

using e2e::RgbImage;

class Window : public testing::Test {
protected:
    void SetUp() override {
        E2E_REQUIRE_TOOLS("xvfb-run", "xdotool", "xwininfo", "import");
        ASSERT_FALSE(dir.path().empty());
    }

    // The window's size, from `xdotool getwindowgeometry --shell` output saved as geometry.
    void readGeometry(int& width, int& height) {
        std::istringstream in(dir.read("geometry"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
        }
    }

    std::string log() { return dir.read("script.log") + dir.read("program.log") + dir.read("tools.log"); }

    e2e::ScratchDir dir;
};

// The picture probe on the headless backend, stopped at its first (no keys)
// or second (one key) ReadKey.
plat::Screen headlessPicture(const std::string& keys) {
    plat::HeadlessBackend backend;
    backend.addKeys(keys);
    plat::Platform platform(backend);
    plat::runProgram(platform, [](plat::Platform& p) { probes::picture(p); });
    return platform.screen();
}

// The largest difference of one colour channel between two pixels.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {16, 8, 0}) {
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

// One axis of a text picture as a window shows it: enlarged by the smallest
// whole factor reaching the window, then linearly to the window's size; or,
// for a window smaller than the picture, each output pixel the average of
// the source pixels it covers. Output pixel i's source pixels and shares.
struct TextShare {
    int source;
    double weight;
};
std::vector<TextShare> textShares(int source, int output, int i) {
    if (output < source) {
        const double scale = static_cast<double>(source) / output, from = i * scale, to = from + scale;
        std::vector<TextShare> shares;
        for (int j = static_cast<int>(std::floor(from)); j < to && j < source; ++j) {
            const double overlap = std::min<double>(to, j + 1) - std::max<double>(from, j);
            if (overlap > 0) shares.push_back({j, overlap / scale});
        }
        return shares;
    }
    const int k = std::max(1, (output + source - 1) / source);
    const int big = source * k;
    const double u = std::max(0.0, (i + 0.5) * big / output - 0.5);
    const int u0 = std::min(static_cast<int>(u), big - 1);
    const int u1 = std::min(u0 + 1, big - 1);
    return {{u0 / k, 1 - (u - u0)}, {u1 / k, u - u0}};
}

// A 720x400 text picture's pixel (x, y) as a width x height window shows it.
std::uint32_t stretchedTextPixel(const std::vector<std::uint32_t>& text, int x, int y, int width, int height) {
    const auto sx = textShares(plat::kTextPixelWidth, width, x);
    const auto sy = textShares(plat::kTextPixelHeight, height, y);
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        double v = 0;
        for (const TextShare& row : sy) {
            for (const TextShare& column : sx) {
                const std::uint32_t p =
                    text[static_cast<std::size_t>(row.source * plat::kTextPixelWidth + column.source)];
                v += static_cast<double>((p >> shift) & 0xFF) * row.weight * column.weight;
            }
        }
        out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
    }
    return out;
}

// The pixels (x, y) of a 640x480 window grab that differ from the text
// screen as shown stretched, in either blink phase, by more than rounding.
std::vector<std::pair<int, int>> textMismatches(const RgbImage& window, const plat::TextScreen& text) {
    std::vector<std::uint32_t> shown(plat::kTextPixelWidth * plat::kTextPixelHeight);
    std::vector<std::uint32_t> hidden(shown.size());
    plat::renderText(text, true, shown.data());
    plat::renderText(text, false, hidden.data());
    std::vector<std::pair<int, int>> wrong;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint32_t got = window.at(x, y);
            const int distance =
                std::min(channelDistance(got, stretchedTextPixel(shown, x, y, window.width, window.height)),
                         channelDistance(got, stretchedTextPixel(hidden, x, y, window.width, window.height)));
            if (distance > 8) wrong.emplace_back(x, y);
        }
    }
    return wrong;
}

int litPixels(const RgbImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) lit += image.at(x, y) != 0;
    }
    return lit;
}

TEST_F(Window, ShowsWhatTheHeadlessRendererDraws) {
    const std::string title = "probe-picture";
    const std::string script = "export SUITE_HOST_PROBE=picture SUITE_HOST_PROBE_TITLE=" + title +
                               " SUITE_HOST_PROBE_OUT=$PWD/stage\n" + e2e::startWindowed("\"$EXE\"", title) +
                               "xdotool getwindowgeometry --shell \"$WID\" > geometry\n" +
                               e2e::waitForFile("stage.text") + "sleep 0.5\n" + e2e::grab("text.rgb") +
                               "xdotool key space\n" + e2e::waitForFile("stage.graphics") + "sleep 0.5\n" +
                               e2e::grab("graphics.rgb") + "xdotool key space\nwait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n") << log();

    int width = 0, height = 0;
    readGeometry(width, height);
    // The window opens at a whole multiple of 640x480; on this screen, 1:1.
    ASSERT_EQ(width * 3, height * 4);
    ASSERT_EQ(width % plat::kScreenWidth, 0);
    const int scale = width / plat::kScreenWidth;

    // Graphics mode at a whole multiple: every pixel exactly as rendered.
    const RgbImage graphics = e2e::readRgb(dir.read("graphics.rgb"), width, height);
    ASSERT_EQ(graphics.width, width) << "no graphics grab";
    const plat::Screen graphicsScreen = headlessPicture("x");
    ASSERT_EQ(graphicsScreen.mode, plat::DisplayMode::Graphics);
    std::vector<std::uint32_t> expected(plat::kScreenWidth * plat::kScreenHeight);
    plat::renderGraphics(graphicsScreen.graphics, expected.data());
    int wrongPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (graphics.at(x, y) != expected[static_cast<std::size_t>((y / scale) * plat::kScreenWidth + x / scale)]) {
                ++wrongPixels;
            }
        }
    }
    EXPECT_EQ(wrongPixels, 0);

    // Text mode fills the same 4:3 window: its 400 lines are enlarged twice
    // and then smoothly to 480, its 720 columns averaged into 640. A blinking cell may be in either phase; the
    // cursor's cell is left out.
    ASSERT_EQ(scale, 1) << "the text comparison models a 640x480 window";
    const RgbImage text = e2e::readRgb(dir.read("text.rgb"), width, height);
    ASSERT_EQ(text.width, width) << "no text grab";
    const plat::Screen textScreen = headlessPicture("");
    ASSERT_EQ(textScreen.mode, plat::DisplayMode::Text);
    const auto wrong = textMismatches(text, textScreen.text);
    int wrongOutsideCursor = 0;
    for (const auto& [x, y] : wrong) {
        if (std::abs(x * plat::kTextColumns / width + 1 - textScreen.cursorColumn) > 1 ||
            std::abs(y * plat::kTextRows / height + 1 - textScreen.cursorRow) > 1) {
            ++wrongOutsideCursor;
        }
    }
    EXPECT_EQ(wrongOutsideCursor, 0);
    EXPECT_GT(litPixels(text), 2000);
}

// Where a window is and how large, from `xdotool getwindowgeometry --shell`.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry parseGeometry(const std::string& shell) {
    Geometry g;
    std::istringstream in(shell);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::stoi(line.substr(eq + 1));
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

// The screen as a width x height window should show it, by the reference
// kernels, in one blink and cursor phase.
std::vector<std::uint32_t> windowPicture(const plat::Screen& screen, int width, int height, bool blink, bool cursor) {
    plat::present::FramePresenter presenter(plat::present::scalarKernels());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    presenter.update({&screen, blink, cursor}, {pixels.data(), width, height, width});
    return pixels;
}

// Pixels of the X screen grab inside the window at `g` that match the
// screen's window picture in none of its blink and cursor phases.
int wrongInWindow(const RgbImage& root, const Geometry& g, const plat::Screen& screen) {
    std::vector<std::vector<std::uint32_t>> phases;
    for (bool blink : {true, false}) {
        for (bool cursor : {true, false}) phases.push_back(windowPicture(screen, g.width, g.height, blink, cursor));
    }
    if (g.x < 0 || g.y < 0 || g.x + g.width > root.width || g.y + g.height > root.height) {
        ADD_FAILURE() << "the window lies partly off the screen";
        return -1;
    }
    int wrong = 0;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const std::uint32_t got = root.at(g.x + x, g.y + y);
            const auto i = static_cast<std::size_t>(y * g.width + x);
            if (std::none_of(phases.begin(), phases.end(), [&](const auto& p) { return p[i] == got; })) ++wrong;
        }
    }
    return wrong;
}

// Without a window manager: Alt+Enter makes the window cover the screen and
// a second one brings it back; a resize to a size of no whole factor shows
// the whole picture at 4:3 between black bars. Each state is checked on a
// grab of the whole X screen.
TEST_F(Window, ThePictureFillsTheWindowAsItIsThroughFullScreenAndResizes) {
    const std::string title = "probe-fit";
    std::string script = "export SUITE_HOST_PROBE=picture SUITE_HOST_PROBE_TITLE=" + title +
                         " SUITE_HOST_PROBE_OUT=$PWD/stage\n" + e2e::startWindowed("\"$EXE\"", title) +
                         e2e::waitForFile("stage.text");
    auto snap = [](const std::string& name) {
        return "sleep 0.7\nxdotool getwindowgeometry --shell \"$WID\" > " + name +
               ".geometry\nimport -window root -depth 8 rgb:" + name + ".rgb\n";
    };
    script += "xdotool key alt+Return\n" + snap("text-full") + "xdotool key space\n" +
              e2e::waitForFile("stage.graphics") + snap("graphics-full") + "xdotool key alt+Return\n" +
              snap("graphics-back") + "xdotool windowsize \"$WID\" 900 600\n" + snap("graphics-wide") +
              "xdotool windowsize \"$WID\" 500 700\n" + snap("graphics-tall") +
              "xdotool key space\nwait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n") << log();

    const plat::Screen text = headlessPicture("");
    const plat::Screen graphics = headlessPicture("x");
    struct Expect {
        const char* name;
        const plat::Screen* screen;
        Geometry size;  // x and y only when the place is known
        bool placeKnown;
    };
    const Expect states[] = {
        {"text-full", &text, {0, 0, 1280, 1024}, true},        {"graphics-full", &graphics, {0, 0, 1280, 1024}, true},
        {"graphics-back", &graphics, {0, 0, 640, 480}, false}, {"graphics-wide", &graphics, {0, 0, 900, 600}, false},
        {"graphics-tall", &graphics, {0, 0, 500, 700}, false},
    };
    Geometry windowed;
    for (const Expect& e : states) {
        SCOPED_TRACE(e.name);
        const Geometry g = parseGeometry(dir.read(std::string(e.name) + ".geometry"));
        EXPECT_EQ(g.width, e.size.width);
        EXPECT_EQ(g.height, e.size.height);
        if (e.placeKnown) {
            EXPECT_EQ(g.x, e.size.x);
            EXPECT_EQ(g.y, e.size.y);
        } else if (windowed.width == 0) {
            windowed = g;  // back where it was before full screen: a centred 640x480 window
            EXPECT_EQ(g.x, (1280 - 640) / 2);
            EXPECT_EQ(g.y, (1024 - 480) / 2);
        }
        const RgbImage root = e2e::readRgb(dir.read(std::string(e.name) + ".rgb"), 1280, 1024);
        ASSERT_EQ(root.width, 1280) << "no grab";
        EXPECT_EQ(wrongInWindow(root, g, *e.screen), 0);
    }
}

// With a renderer asked for, the picture goes to the GPU (here Mesa's
// OpenGL) as a 640x480 texture: at 1:1 the window shows what the window
// surface path shows, in both modes.
TEST_F(Window, ARendererShowsTheSamePicture) {
    const std::string title = "probe-renderer";
    // Mesa's software OpenGL compiles its shaders with LLVM at run time; a
    // sanitizer's slow unwinder deadlocks inside LLVM registering that code,
    // and what Mesa leaves allocated is not this project's to check.
    const std::string script =
        "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=1:detect_leaks=0\"\n"
        "export SDL_RENDER_DRIVER=opengl SUITE_HOST_PROBE_TITLE=" +
        title +
        "\nSUITE_HOST_PROBE=renderer \"$EXE\" > renderer 2>&1\n"
        "export SUITE_HOST_PROBE=picture SUITE_HOST_PROBE_OUT=$PWD/stage\n" +
        e2e::startWindowed("\"$EXE\"", title) + "xdotool getwindowgeometry --shell \"$WID\" > geometry\n" +
        e2e::waitForFile("stage.text") + "sleep 0.5\n" + e2e::grab("text.rgb") + "xdotool key space\n" +
        e2e::waitForFile("stage.graphics") + "sleep 0.5\n" + e2e::grab("graphics.rgb") +
        "xdotool key space\nwait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    if (dir.read("renderer") != "opengl\n") GTEST_SKIP() << "no OpenGL renderer here: " << dir.read("renderer");
    EXPECT_EQ(dir.read("status"), "0\n") << log();
    const Geometry g = parseGeometry(dir.read("geometry"));
    ASSERT_EQ(g.width, 640);
    ASSERT_EQ(g.height, 480);
    for (const char* stage : {"text", "graphics"}) {
        SCOPED_TRACE(stage);
        const RgbImage window = e2e::readRgb(dir.read(std::string(stage) + ".rgb"), 640, 480);
        ASSERT_EQ(window.width, 640) << "no grab";
        const plat::Screen screen = headlessPicture(std::string(stage) == "text" ? "" : "x");
        EXPECT_EQ(wrongInWindow(window, Geometry{0, 0, 640, 480}, screen), 0);
    }
}

TEST_F(Window, KeysArriveAsAPcKeyboardGivesThem) {
    const std::string title = "probe-keys";
    // An older screenshot of the same name must survive the F12 below.
    { std::ofstream(dir.file(title + "-001.png")) << "older"; }
    // The probe sleeps in a Delay for the first second: the first keys are
    // typed into that and must wait in the buffer.
    const std::string script =
        "export SUITE_HOST_PROBE=keys SUITE_HOST_PROBE_TITLE=" + title +
        " SUITE_HOST_PROBE_OUT=$PWD/codes SUITE_HOST_PROBE_DELAY=500000\n" + e2e::startWindowed("\"$EXE\"", title) +
        "xdotool key --delay 40 a shift+a ctrl+a alt+x Up ctrl+Left F1 shift+F1 alt+F9 F11 Return\n"
        "xdotool key --delay 40 ctrl+Return BackSpace ctrl+BackSpace Tab shift+Tab bracketleft F12 ctrl+c\n"
        "wait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();

    // Ctrl+C is a Ctrl-Break: no code, the program ends with 255.
    EXPECT_EQ(dir.read("status"), "255\n") << log();
    EXPECT_EQ(dir.read("codes"), "97 65 1 0 45 0 72 0 115 0 59 0 84 0 112 13 10 8 127 9 0 15 91 ") << log();

    // F12 saved the screen under the next free name and said where.
    EXPECT_EQ(dir.read(title + "-001.png"), "older");
    const std::string png = dir.read(title + "-002.png");
    ASSERT_GT(png.size(), 8u) << log();
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_NE(dir.read("program.log").find(title + "-002.png"), std::string::npos) << log();
}

TEST_F(Window, ClosingItEndsTheProgramAsABreakDoes) {
    const std::string title = "probe-close";
    const std::string script = "export SUITE_HOST_PROBE_TITLE=" + title + "\n" +
                               e2e::startWindowed("SUITE_HOST_PROBE=keys \"$EXE\"", title) + e2e::closeWindow(title) +
                               "wait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "255\n") << log();
}

TEST_F(Window, AProgramsWindowCarriesItsNameAsClassAndItsOwnIcon) {
    const std::string program = e2e::programPath("diagnose");
    if (program.empty()) GTEST_SKIP() << "diagnose is not built";
    const std::string script = "export SDL_AUDIODRIVER=dummy\n" + e2e::startWindowed("'" + program + "'", "diagnose") +
                               "xprop -id \"$WID\" WM_CLASS > class.txt\n"
                               "xprop -id \"$WID\" -notype 32c _NET_WM_ICON > icon.txt\n"
                               "kill $PID; wait $PID\nexit 0\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("class.txt"), "WM_CLASS(STRING) = \"diagnose\", \"diagnose\"\n") << log();
    // 48, 48, then the pixels: its screen's letters, not one colour.
    const std::string icon = dir.read("icon.txt");
    ASSERT_EQ(icon.rfind("_NET_WM_ICON = 48, 48, ", 0), 0u) << icon.substr(0, 200) << log();
    std::istringstream pixels(icon.substr(23));
    std::set<std::string> colours;
    for (std::string value; std::getline(pixels, value, ',');) colours.insert(value);
    EXPECT_GT(colours.size(), 2u);
}

TEST_F(Window, SpeakerToneReachesTheSoundOutput) {
    const std::string title = "probe-tone";
    const std::string script =
        "export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$PWD/audio.raw\n"
        "SUITE_HOST_PROBE=tone SUITE_HOST_PROBE_TITLE=" +
        title + " \"$EXE\" > program.log 2>&1\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n") << log();

    // Signed 16-bit mono samples at 48 kHz.
    const std::string raw = dir.read("audio.raw");
    std::vector<float> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t s;
        std::memcpy(&s, raw.data() + 2 * i, 2);
        samples[i] = static_cast<float>(s) / 32768.0f;
    }
    constexpr int kRate = 48000;
    // Where the tone sounds: blocks of 10 ms with any level.
    std::size_t first = samples.size(), last = 0;
    for (std::size_t block = 0; block + 480 <= samples.size(); block += 480) {
        float level = 0;
        for (std::size_t i = block; i < block + 480; ++i) level = std::max(level, std::fabs(samples[i]));
        if (level > 0.02f) {
            first = std::min(first, block);
            last = block + 480;
        }
    }
    ASSERT_LT(first, last) << "no tone in " << samples.size() << " samples";
    // One second of Delay(50000)s, give or take the 10 ms blocks, the filters'
    // ring-down and the disk output's pacing, which lags a little under load
    // (and more under the sanitizers, which slow the device's thread).
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kLengthTolerance = 0.2;
#else
    constexpr double kLengthTolerance = 0.1;
#endif
    EXPECT_NEAR(static_cast<double>(last - first) / kRate, 1.0, kLengthTolerance);
    const std::vector<float> steady(samples.begin() + static_cast<std::ptrdiff_t>(first + kRate / 10),
                                    samples.begin() + static_cast<std::ptrdiff_t>(last - kRate / 10));
    const double expected = 440.1258;  // 1193181 / (1193181 div 440 = 2711)
    EXPECT_NEAR(signal_analysis::pitchHz(steady, kRate), expected, expected * 0.01);
}

}  // namespace

namespace {

// A text screen from the replay tool's text and colour dumps (black
// background, nothing blinking: enough for a program that uses neither).
plat::TextScreen textFromDumps(const std::string& textDump, const std::string& colourDump) {
    std::map<char32_t, std::uint8_t> codeOf;
    for (int c = 255; c >= 0; --c)
        codeOf[plat::cp437ToUnicode(static_cast<std::uint8_t>(c))] = static_cast<std::uint8_t>(c);
    plat::TextScreen screen;
    std::istringstream texts(textDump), colours(colourDump);
    std::string line, colourLine;
    for (int row = 1; row <= plat::kTextRows && std::getline(texts, line) && std::getline(colours, colourLine); ++row) {
        std::u32string decoded;
        for (std::size_t i = 0; i < line.size();) {
            const auto lead = static_cast<unsigned char>(line[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length && i + static_cast<std::size_t>(k) < line.size(); ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]) & 0x3F);
            }
            decoded.push_back(cp);
            i += static_cast<std::size_t>(length);
        }
        for (int column = 1; column <= plat::kTextColumns; ++column) {
            auto& cell = screen.at(column, row);
            const auto index = static_cast<std::size_t>(column - 1);
            cell.code = index < decoded.size() ? codeOf[decoded[index]] : ' ';
            const char hex = index < colourLine.size() ? colourLine[index] : '7';
            cell.attribute = static_cast<std::uint8_t>(std::stoi(std::string(1, hex), nullptr, 16));
        }
    }
    return screen;
}

TEST_F(Window, AProgramShowsWhatItsReplayShows) {
    const std::string program = e2e::programPath("diagnose");
    const std::string replay = e2e::programPath("replay");
    if (program.empty() || replay.empty()) GTEST_SKIP() << "diagnose or replay is not built";
    const std::string script = "'" + replay +
                               "' diagnose --keys 'Hello{enter}' --text-out replay.txt --attr-out replay.attr\n" +
                               e2e::startWindowed("'" + program + "'", "diagnose") +
                               "xdotool getwindowgeometry --shell \"$WID\" > geometry\n"
                               "xdotool type --delay 40 Hello\nxdotool key Return\nsleep 1\n" +
                               e2e::grab("window.rgb") + "xdotool key Escape\nwait $PID\necho $? > status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n") << log();
    int width = 0, height = 0;
    readGeometry(width, height);
    ASSERT_EQ(width, plat::kScreenWidth);
    const RgbImage window = e2e::readRgb(dir.read("window.rgb"), width, height);
    ASSERT_EQ(window.width, width) << "no grab";

    const plat::TextScreen expected = textFromDumps(dir.read("replay.txt"), dir.read("replay.attr"));
    ASSERT_NE(dir.read("replay.txt").find("homo sapiens"), std::string::npos) << dir.read("replay.txt");
    // Everything matches but the blinking cursor, which lies within one cell
    // (and the pixel on each side that its edges blend into).
    const auto wrong = textMismatches(window, expected);
    int left = width, right = -1, top = height, bottom = -1;
    for (const auto& [x, y] : wrong) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_TRUE(wrong.empty() || (right - left < width / plat::kTextColumns + 2 && bottom - top < 20))
        << wrong.size() << " pixels differ between (" << left << "," << top << ") and (" << right << "," << bottom
        << ")";
    EXPECT_GT(litPixels(window), 1000);
}

}  // namespace

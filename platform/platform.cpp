#include "platform/platform.h"

#include <charconv>
#include <limits>
#include <optional>

#include "platform/palette.h"

namespace plat {

namespace {

constexpr std::string_view kGraphicsError = "Graphics error: Graphics not initialized (use InitGraph)";
constexpr std::size_t kMaxLineLength = 126;
constexpr std::int16_t kDetectedDriver = 9;  // the VGA adapter
constexpr std::int16_t kDetectedMode = 2;    // its 640x480, 16-colour mode

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Parses a number as typed: decimal with an optional sign, or '$' and up to
// eight hex digits, in the signed 32-bit range.
bool parseInteger(std::string_view token, std::int32_t& out) {
    if (token.empty()) return false;
    bool negative = false;
    std::size_t i = 0;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        i = 1;
    }
    std::string_view digits = token.substr(i);
    if (digits.empty()) return false;
    std::int64_t magnitude = 0;
    if (digits[0] == '$') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t hex = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), hex, 16);
        if (ec != std::errc() || end != digits.data() + digits.size()) return false;
        // Eight hex digits cover the whole 32-bit pattern: $FFFFFFFF is -1.
        magnitude = static_cast<std::int32_t>(hex);
        out = wrap32(negative ? -magnitude : magnitude);
        return true;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

Platform::Platform(Backend& backend) : backend_(backend) {
    for (auto& cell : screen_.text.cells) cell = TextCell{' ', kDefaultAttribute};
    backend_.attach(screen_, input_);
}

// ---------------------------------------------------------------- graphics

void Platform::requireGraphics() {
    if (graphicsOpen_) return;
    for (char c : kGraphicsError) writeChar(static_cast<std::uint8_t>(c));
    writeChar('\r');
    writeChar('\n');
    throw ProgramEnd{1};
}

void Platform::InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*path*/) {
    if (!backend_.canShowGraphics()) return;
    driver = kDetectedDriver;
    mode = kDetectedMode;
    graphicsOpen_ = true;
    draw_ = DrawState{};
    screen_.graphics.fill(0);
    screen_.mode = DisplayMode::Graphics;
    screen_.touch();
}

void Platform::CloseGraph() {
    if (!graphicsOpen_) return;
    graphicsOpen_ = false;
    screen_.graphics.fill(0);
    screen_.mode = DisplayMode::Text;
    // The change of mode leaves an empty text screen.
    for (auto& cell : screen_.text.cells) cell = TextCell{' ', kDefaultAttribute};
    screen_.cursorColumn = 1;
    screen_.cursorRow = 1;
    screen_.touch();
}

void Platform::ClearDevice() {
    requireGraphics();
    screen_.graphics.fill(0);
    graphicsChanged();
}

void Platform::SetColor(std::uint16_t color) {
    requireGraphics();
    draw_.color = colourIndex(color);
}

void Platform::SetFillStyle(std::uint16_t pattern, std::uint16_t color) {
    requireGraphics();
    draw_.fillPattern = pattern;
    draw_.fillColor = colourIndex(color);
}

void Platform::Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    requireGraphics();
    rasterBar(screen_.graphics, draw_, x1, y1, x2, y2);
    graphicsChanged();
}

void Platform::Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    requireGraphics();
    rasterLine(screen_.graphics, draw_, x1, y1, x2, y2);
    graphicsChanged();
}

void Platform::Circle(std::int16_t x, std::int16_t y, std::uint16_t radius) {
    requireGraphics();
    rasterCircle(screen_.graphics, draw_, x, y, radius);
    graphicsChanged();
}

void Platform::Ellipse(std::int16_t x, std::int16_t y, std::int16_t startDeg, std::int16_t endDeg, std::uint16_t rx,
                       std::uint16_t ry) {
    requireGraphics();
    rasterEllipseArc(screen_.graphics, draw_, x, y, startDeg, endDeg, rx, ry);
    graphicsChanged();
}

void Platform::FillEllipse(std::int16_t x, std::int16_t y, std::uint16_t rx, std::uint16_t ry) {
    requireGraphics();
    rasterFillEllipse(screen_.graphics, draw_, x, y, rx, ry);
    graphicsChanged();
}

void Platform::PutPixel(std::int16_t x, std::int16_t y, std::uint16_t color) {
    requireGraphics();
    rasterPixel(screen_.graphics, x, y, colourIndex(color));
    graphicsChanged();
}

void Platform::OutTextXY(std::int16_t x, std::int16_t y, std::string_view text) {
    requireGraphics();
    rasterText(screen_.graphics, draw_, x, y, text);
    graphicsChanged();
}

// ----------------------------------------------------------------- console

void Platform::ClrScr() {
    checkBreak();
    for (auto& cell : screen_.text.cells) cell = TextCell{' ', attribute_};
    screen_.cursorColumn = 1;
    screen_.cursorRow = 1;
    // While graphics is open the console's clear blanks the graphics screen too.
    if (graphicsOpen_) screen_.graphics.fill(0);
    screen_.touch();
}

void Platform::TextColor(std::uint8_t color) {
    const std::uint8_t blink = color >= 16 ? kBlinkBit : 0;
    attribute_ = static_cast<std::uint8_t>((attribute_ & kBackgroundBits) | foregroundOf(color) | blink);
}

void Platform::GotoXY(std::uint8_t column, std::uint8_t row) {
    if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
    screen_.cursorColumn = column;
    screen_.cursorRow = row;
    screen_.touch();
}

void Platform::writeItem(std::string_view s) {
    for (char c : s) writeChar(static_cast<std::uint8_t>(c));
}

void Platform::writeItem(std::int32_t v) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    (void)ec;
    writeItem(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Platform::writeChar(std::uint8_t c) {
    switch (c) {
        case 7:
            backend_.beep();
            return;
        case 8:
            if (screen_.cursorColumn > 1) --screen_.cursorColumn;
            break;
        case 10:
            newLine();
            break;
        case 13:
            screen_.cursorColumn = 1;
            break;
        default:
            putGlyph(c);
            break;
    }
    screen_.touch();
}

void Platform::putGlyph(std::uint8_t c) {
    screen_.text.at(screen_.cursorColumn, screen_.cursorRow) = TextCell{c, attribute_};
    if (++screen_.cursorColumn > kTextColumns) {
        screen_.cursorColumn = 1;
        newLine();
    }
}

void Platform::newLine() {
    if (screen_.cursorRow < kTextRows) {
        ++screen_.cursorRow;
    } else {
        scrollUp();
    }
}

void Platform::scrollUp() {
    auto& cells = screen_.text.cells;
    for (std::size_t i = 0; i + kTextColumns < cells.size(); ++i) cells[i] = cells[i + kTextColumns];
    for (std::size_t i = cells.size() - kTextColumns; i < cells.size(); ++i) cells[i] = TextCell{' ', attribute_};
    ++scrolls_;
}

// ------------------------------------------------------------ break, keys

void Platform::checkBreak() {
    // Console output looks at the keyboard too, as a PC's does for Ctrl-Break.
    backend_.pumpInput(Present::Never);
    breakIfRequested();
}

void Platform::breakIfRequested() {
    if (input_.breakRequested) doBreak();
}

void Platform::doBreak() {
    input_.breakRequested = false;
    writeChar('^');
    writeChar('C');
    writeChar('\r');
    writeChar('\n');
    throw ProgramEnd{255};
}

bool Platform::KeyPressed() {
    backend_.pumpInput(Present::IfDue);
    breakIfRequested();
    return !input_.keys.empty();
}

std::uint8_t Platform::takeKey() {
    for (;;) {
        backend_.pumpInput(Present::IfDue);
        breakIfRequested();
        if (!input_.keys.empty()) return input_.keys.pop();
        backend_.waitForInput();
    }
}

std::uint8_t Platform::ReadKey() { return takeKey(); }

// -------------------------------------------------------------- line input

int Platform::echoRowNow(const EchoPosition& p) const {
    // Rows scrolled away since the echo count against it; 0 or less is gone.
    return static_cast<int>(static_cast<std::int64_t>(p.row) - static_cast<std::int64_t>(scrolls_ - p.scrolls));
}

void Platform::eraseEcho(const std::vector<EchoPosition>& echoed, std::size_t from) {
    for (std::size_t i = from; i < echoed.size(); ++i) {
        const int row = echoRowNow(echoed[i]);
        if (row >= 1) screen_.text.at(echoed[i].column, row) = TextCell{' ', attribute_};
    }
    screen_.touch();
}

void Platform::moveCursorTo(const EchoPosition& p) {
    const int row = echoRowNow(p);
    screen_.cursorColumn = row >= 1 ? p.column : 1;
    screen_.cursorRow = row >= 1 ? row : 1;
    screen_.touch();
}

void Platform::typeLine(bool& typedDuringThisRead, std::vector<EchoPosition>& echoed) {
    // `echoed` collects every character this read has echoed (over several
    // lines); the current line's characters are those from `lineStart` on.
    const std::size_t lineStart = echoed.size();
    std::string line;
    for (;;) {
        const std::uint8_t c = takeKey();
        if (c == 0) {
            // An extended key: its scan code is no character. A bare 0 is
            // just a key the editor ignores.
            if (input_.keys.scanPending()) takeKey();
            continue;
        }
        if (c == 13) {
            writeChar('\r');
            writeChar('\n');
            break;
        }
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                eraseEcho(echoed, echoed.size() - 1);
                moveCursorTo(echoed.back());
                echoed.pop_back();
            }
            continue;
        }
        if (c == 27) {
            if (echoed.size() > lineStart) {
                eraseEcho(echoed, lineStart);
                moveCursorTo(echoed[lineStart]);
                echoed.resize(lineStart);
            }
            line.clear();
            continue;
        }
        if (c < 32 || c == 127 || line.size() >= kMaxLineLength) continue;
        echoed.push_back(EchoPosition{screen_.cursorColumn, screen_.cursorRow, scrolls_});
        line.push_back(static_cast<char>(c));
        putGlyph(c);
        screen_.touch();
    }
    lineBuffer_ = std::move(line);
    linePos_ = 0;
    lineValid_ = true;
    typedDuringThisRead = true;
}

bool Platform::lineExhausted() {
    if (!lineValid_) return true;
    while (linePos_ < lineBuffer_.size() && isBlank(lineBuffer_[linePos_])) ++linePos_;
    return linePos_ >= lineBuffer_.size();
}

std::int32_t Platform::readInteger(bool discardRest) {
    checkBreak();
    std::vector<EchoPosition> echoed;
    std::optional<EchoPosition> echoStart;  // where this read began to echo
    for (;;) {
        bool typedNow = false;
        while (lineExhausted()) {
            if (!echoStart) echoStart = EchoPosition{screen_.cursorColumn, screen_.cursorRow, scrolls_};
            typeLine(typedNow, echoed);
        }
        // `typedNow` is true when the line holding the token was typed by this read.
        std::size_t end = linePos_;
        while (end < lineBuffer_.size() && !isBlank(lineBuffer_[end])) ++end;
        const std::string_view token(lineBuffer_.data() + linePos_, end - linePos_);
        std::int32_t value = 0;
        if (parseInteger(token, value)) {
            linePos_ = end;
            if (discardRest) lineValid_ = false;
            return value;
        }
        // Not a number: refuse it with a beep, drop it and the rest of its
        // line, take back this read's echo and wait for a new line.
        backend_.beep();
        lineValid_ = false;
        if (typedNow) {
            eraseEcho(echoed, 0);
            moveCursorTo(*echoStart);
        }
        echoed.clear();
    }
}

void Platform::Read(std::int16_t& value) { value = wrap16(readInteger(false)); }
void Platform::Read(std::int32_t& value) { value = readInteger(false); }
void Platform::ReadLn(std::int16_t& value) { value = wrap16(readInteger(true)); }
void Platform::ReadLn(std::int32_t& value) { value = readInteger(true); }

void Platform::ReadLn() {
    checkBreak();
    if (lineValid_) {
        lineValid_ = false;  // the rest of a line already typed
        return;
    }
    bool typed = false;
    std::vector<EchoPosition> echoed;
    typeLine(typed, echoed);
    lineValid_ = false;
}

// ------------------------------------------------- time, sound, random, exit

void Platform::Delay(std::uint16_t units) {
    if (units == 0) return;
    backend_.delay(units);
}

void Platform::Sound(std::uint16_t hz) {
    if (hz <= 18 || hz == soundingHz_) return;
    soundingHz_ = hz;
    backend_.setSpeakerTone(hz);
}

void Platform::NoSound() {
    if (soundingHz_ == 0) return;
    soundingHz_ = 0;
    backend_.setSpeakerTone(0);
}

std::uint16_t Platform::Random(std::uint16_t bound) {
    if (bound == 0) return 0;
    // Rejection sampling keeps every value equally likely.
    const std::uint32_t limit = 0x10000u - (0x10000u % bound);
    for (;;) {
        const auto draw = static_cast<std::uint32_t>(splitmix64(randomState_) >> 48);
        if (draw < limit) return static_cast<std::uint16_t>(draw % bound);
    }
}

void Platform::Randomize() { randomState_ = backend_.randomSeed(); }

void Platform::Halt(int exitCode) { throw ProgramEnd{exitCode}; }

void Platform::finish(int exitCode) {
    soundingHz_ = 0;
    backend_.endProgram(exitCode);  // silences the speaker
}

int runProgram(Backend& backend, const std::function<void(Platform&)>& body) {
    Platform platform(backend);
    return runProgram(platform, body);
}

int runProgram(Platform& platform, const std::function<void(Platform&)>& body) {
    int code = 0;
    try {
        body(platform);
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    }
    platform.finish(code);
    return code;
}

}  // namespace plat

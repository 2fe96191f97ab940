// The graphics calls: InitGraph and CloseGraph switch the display, the
// drawing calls check that graphics is open and hand on to the rasterizer.
#include "platform/platform.h"
#include "platform/screen/drawn_strings.h"
#include "platform/screen/palette.h"

namespace plat {

namespace {

constexpr std::string_view kGraphicsError = "Graphics error: Graphics not initialized (use InitGraph)";
constexpr std::int16_t kDetectedDriver = 9;  // the VGA adapter
constexpr std::int16_t kDetectedMode = 2;    // its 640x480, 16-colour mode

}  // namespace

// Called first by each drawing, clearing and colour-setting call, before it touches any state.
// With graphics closed it prints the error and throws, so the caller's remaining lines never run.
void Platform::requireGraphics() {
    if (graphicsOpen_) return;
    writeItem(kGraphicsError);
    writeChar('\r');
    writeChar('\n');
    throw ProgramEnd{kGraphicsErrorExitCode};
}

void Platform::InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*path*/) {
    // On a display without graphics, driver and mode keep the caller's values and graphicsOpen_ is
    // not set here, so a later drawing call ends the program in requireGraphics.
    if (!backend_.canShowGraphics()) return;
    driver = kDetectedDriver;
    mode = kDetectedMode;
    graphicsOpen_ = true;
    // A repeated call while graphics is open also starts afresh, with default drawing state, a
    // zeroed screen and no recorded strings.
    draw_ = DrawState{};
    screen_.graphics.fill(0);
    forgetDrawnStrings(screen_);
    screen_.mode = DisplayMode::Graphics;
    screen_.touch();
}

void Platform::CloseGraph() {
    // Without this return, a call in text mode would wipe the text on the screen and move the
    // cursor.
    if (!graphicsOpen_) return;
    graphicsOpen_ = false;
    screen_.graphics.fill(0);
    forgetDrawnStrings(screen_);
    screen_.mode = DisplayMode::Text;
    // The change of mode leaves an empty text screen.
    for (auto& cell : screen_.text.cells) cell = TextCell{' ', kDefaultAttribute};
    screen_.cursorColumn = 1;
    screen_.cursorRow = 1;
    screen_.touch();
}

// Unlike InitGraph, this leaves draw_ alone, so the colour and fill in use survive the clearing.
void Platform::ClearDevice() {
    requireGraphics();
    screen_.graphics.fill(0);
    forgetDrawnStrings(screen_);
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
    // The colour goes straight to the pixel; draw_.color, set by SetColor, is neither used nor
    // changed.
    rasterPixel(screen_.graphics, x, y, colourIndex(color));
    graphicsChanged();
}

void Platform::OutTextXY(std::int16_t x, std::int16_t y, std::string_view text) {
    requireGraphics();
    rasterText(screen_.graphics, draw_, x, y, text);
    // Must follow rasterText: it samples the framebuffer, and run earlier it would save the old
    // background, so the string would no longer match its own box.
    noteDrawnString(screen_, x, y, text, draw_.color);
    graphicsChanged();
}

}  // namespace plat

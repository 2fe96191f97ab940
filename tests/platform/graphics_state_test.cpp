// Opening and closing graphics, its defaults, and drawing without it.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

using GraphicsState = ConsoleFixture;

TEST_F(GraphicsState, InitGraphStoresTheDetectedDriverAndModeAndSetsDefaults) {
    // InitGraph takes both variables by reference and writes to them. Driver 0 asks for detection,
    // so a nonzero value afterwards is the driver that was chosen.
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    EXPECT_TRUE(platform.graphicsOpen());
    EXPECT_NE(driver, 0);
    // The copies are needed because the second InitGraph gets the same variables and could change
    // them.
    const std::int16_t chosenDriver = driver, chosenMode = mode;
    EXPECT_EQ(platform.screen().mode, plat::DisplayMode::Graphics);
    EXPECT_EQ(platform.drawState().color, 15);
    EXPECT_EQ(platform.drawState().fillPattern, 1);
    EXPECT_EQ(platform.drawState().fillColor, 15);

    // A colour and a pixel that differ from the defaults make the reset by the second InitGraph
    // visible.
    platform.SetColor(3);
    platform.PutPixel(5, 5, 9);
    platform.CloseGraph();
    platform.InitGraph(driver, mode, "");  // reopens the same mode, black, defaults again
    EXPECT_EQ(driver, chosenDriver);
    EXPECT_EQ(mode, chosenMode);
    EXPECT_EQ(platform.screen().graphics.at(5, 5), 0);
    EXPECT_EQ(platform.drawState().color, 15);
}

TEST_F(GraphicsState, CloseGraphLeavesAnEmptyTextScreenWithTheCursorHome) {
    // The text and the moved cursor must both be gone after CloseGraph: the earlier text screen is
    // not brought back.
    platform.Write("before");
    platform.GotoXY(10, 10);
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    platform.CloseGraph();
    EXPECT_FALSE(platform.graphicsOpen());
    EXPECT_EQ(platform.screen().mode, plat::DisplayMode::Text);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(column(), 1);
    EXPECT_EQ(cursorRow(), 1);
    platform.CloseGraph();  // without graphics: nothing
    EXPECT_FALSE(platform.graphicsOpen());
}

TEST_F(GraphicsState, ColourNumbersAbove15KeepTheirLowFourBits) {
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    platform.SetColor(17);
    EXPECT_EQ(platform.drawState().color, 1);
    // The cast turns -1 into 65535, whose low four bits are 15.
    platform.SetFillStyle(1, static_cast<std::uint16_t>(plat::wrap16(-1)));
    EXPECT_EQ(platform.drawState().fillColor, 15);
    // 300 is 18 * 16 + 12, so the pixel gets colour 12.
    platform.PutPixel(0, 0, 300);
    EXPECT_EQ(platform.screen().graphics.at(0, 0), 300 % 16);
}

TEST_F(GraphicsState, EveryDrawingCallWithoutGraphicsEndsWithTheMessageAndCode1) {
    const std::vector<std::pair<const char*, std::function<void(plat::Platform&)>>> calls = {
        {"ClearDevice", [](plat::Platform& p) { p.ClearDevice(); }},
        {"SetColor", [](plat::Platform& p) { p.SetColor(1); }},
        {"SetFillStyle", [](plat::Platform& p) { p.SetFillStyle(1, 1); }},
        {"Bar", [](plat::Platform& p) { p.Bar(0, 0, 1, 1); }},
        {"Line", [](plat::Platform& p) { p.Line(0, 0, 1, 1); }},
        {"Circle", [](plat::Platform& p) { p.Circle(1, 1, 1); }},
        {"Ellipse", [](plat::Platform& p) { p.Ellipse(1, 1, 0, 90, 1, 1); }},
        {"FillEllipse", [](plat::Platform& p) { p.FillEllipse(1, 1, 1, 1); }},
        {"PutPixel", [](plat::Platform& p) { p.PutPixel(1, 1, 1); }},
        {"OutTextXY", [](plat::Platform& p) { p.OutTextXY(1, 1, "x"); }},
    };
    for (const auto& [name, call] : calls) {
        // A new platform for each call keeps the screen, cursor and colour of one case out of the
        // next.
        plat::HeadlessBackend b;
        plat::Platform p(b);
        // Colour 8 and the cursor at (3, 2) show that the message starts at the cursor in the
        // current attribute, with no clearing or jump to the left edge first.
        p.TextColor(8);
        p.ClrScr();
        p.GotoXY(3, 2);
        const int code = plat::runProgram(p, call);
        EXPECT_EQ(code, 1) << name;
        std::string text;
        // The message is 56 characters long and so fills columns 3 to 58.
        for (int c = 3; c < 3 + 56; ++c) text.push_back(static_cast<char>(p.screen().text.at(c, 2).code));
        EXPECT_EQ(text, "Graphics error: Graphics not initialized (use InitGraph)") << name;
        EXPECT_EQ(p.screen().text.at(3, 2).attribute, 0x08) << name;
        // The cursor on row 3 shows that a line end follows the message.
        EXPECT_EQ(p.screen().cursorRow, 3) << name;
    }
}

TEST_F(GraphicsState, InitGraphWithoutADisplayLeavesGraphicsClosed) {
    backend.setGraphicsAvailable(false);
    std::int16_t driver = 0, mode = 0;
    // A failed InitGraph does not end the program by itself. The failure shows in graphicsOpen(),
    // or at the first drawing call, which ends the run with code 1.
    platform.InitGraph(driver, mode, "");
    EXPECT_FALSE(platform.graphicsOpen());
    EXPECT_EQ(run([&] { platform.SetColor(10); }), 1);
}

}  // namespace

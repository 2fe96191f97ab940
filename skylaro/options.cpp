// The options page: a text screen listing the controls and the flight
// settings, changed by single keys and numeric prompts, with the entries to
// the three colour screens.
#include "skylaro/game.h"

namespace skylaro {

// Called from the main menu with graphics open. Closes graphics, runs the page
// until Esc and opens graphics again before returning; leaves the text colour
// yellow and `key` at Esc.
void Skylaro::options() {
    ClearDevice();
    CloseGraph();
    TextColor(kYellow);

    // The three numeric prompts. Read (not ReadLn) leaves whatever follows
    // the number on the typed line for the next prompt.
    auto prompt = [this](const char* text, std::int16_t& setting) {
        ClrScr();
        Write(text);
        Read(setting);
    };

    do {
        ClrScr();
        WriteLn("               OPTIONS");
        WriteLn();
        WriteLn("CONTROLS___________________________");
        WriteLn("Up . . . . . . . . . . . . . . /\\");
        WriteLn("Down . . . . . . . . . . . . . \\/");
        WriteLn("Rockets. . . . . . . . . . . .space");
        WriteLn("Minigun. . . . . . . . . . . .enter");
        WriteLn();
        WriteLn("GAME OPTIONS_______________________");
        WriteLn("[G]ravity. . . . . . . . . . . .", settings.gravity);
        WriteLn("[L]ightness. . . . . . . . . . .", settings.lightness);
        WriteLn("[J]umpers. . . . . . . . . . .", settings.jumpers);
        WriteLn("[P]lainer. . . . . . . . . . .", settings.plainer);
        WriteLn("[S]ensivity. . . . . . . . . . .", settings.sensivity);
        WriteLn();
        WriteLn("GRAPHIKS___________________________");
        WriteLn("Your [C]olors");
        WriteLn("[E]nemy colors");
        WriteLn("[B]lock color");
        WriteLn();
        WriteLn("press [Esc] to return the main menu");

        state.key = ReadKey();
        switch (state.key) {
            case 'g':
                prompt("gravity=", settings.gravity);
                break;
            case 'l':
                prompt("lightness=", settings.lightness);
                break;
            case 's':
                prompt("sensivity=", settings.sensivity);
                break;
            case 'j':
                settings.jumpers = !settings.jumpers;
                break;
            case 'p':
                settings.plainer = !settings.plainer;
                break;
            // Each colour screen ends on Esc; clearing `key` keeps that Esc
            // from closing the page too.
            case 'c':
                playerColorScreen();
                state.key = 0;
                break;
            case 'e':
                enemyColorScreen();
                state.key = 0;
                break;
            case 'b':
                blockColorScreen();
                state.key = 0;
                break;
            default:
                break;
        }
    } while (state.key != kEsc);

    openGraphics();
}

}  // namespace skylaro

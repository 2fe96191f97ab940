// The "OPTIONS" prompt sequence and the "SETTINGS" editor.
#include "melody/melody.h"

namespace melody {

namespace {

// Fills the parameters held in the Melody object from the keyboard, either by asking for all of
// them in a fixed order or by letting one key pick a single value to retype. Both routes store
// into the same members, so answers given to askOptions appear when drawSettings next prints them.
// The editor needs a full redraw on every pass, because each prompt clears the list away.
constexpr std::int16_t kKeyExit = 'e';

}  // namespace

void Melody::askOptions() {
    ClrScr();
    TextColor(kLightBlue);
    Write("OPTIONS");
    WriteLn();
    WriteLn();
    WriteLn();
    // Set after the heading and before the first prompt, since text takes the colour current when
    // it is written.
    TextColor(kWhite);
    // Each ReadLn ends with the typed Enter, so the prompts stand one per row.
    Write("Max volume (from 1 to oo): ");
    ReadLn(maxVolume);
    Write("Number of replays (from 1 to 50): ");
    ReadLn(replays);
    Write("Number of notes in replay (from 1 to 50): ");
    ReadLn(notesPerReplay);
    Write("Max delay (from 1 to 60000): ");
    ReadLn(maxDelay);
    Write("Nosound point (from 0 to oo): ");
    ReadLn(nosoundPoint);
    Write("Plainer(tm) (without limits! :) ): ");
    ReadLn(plainer);
    Write("Upandow(tm) (from 0 to oo): ");
    ReadLn(upandow);
    ReadLn();  // one more line, whatever it holds, before the menu comes back
}

// Shows the stored values without changing them. The heading and its three line ends put the first
// setting on row 4; with a blank row after each, the seventh lands on row 16 and the exit hint on
// row 18.
void Melody::drawSettings() {
    ClrScr();
    TextColor(kLightBlue);
    Write("SETTINGS");
    WriteLn();
    WriteLn();
    WriteLn();
    TextColor(kWhite);
    WriteLn("max [V]olume                = ", maxVolume);
    WriteLn();
    WriteLn("number of [R]eplays         = ", replays);
    WriteLn();
    WriteLn("number of [N]otes in replay = ", notesPerReplay);
    WriteLn();
    WriteLn("max [D]elay                 = ", maxDelay);
    WriteLn();
    WriteLn("no[S]ound point             = ", nosoundPoint);
    WriteLn();
    WriteLn("[P]lainer(tm)               = ", plainer);
    WriteLn();
    WriteLn("[U]pandow(tm)               = ", upandow);
    WriteLn();
    WriteLn("[e] - exit to main menu");
}

// The exit test follows the switch, so 'e' passes through default and leaves without another
// redraw. The key stays in lastKey after the return.
void Melody::editSettings() {
    do {
        drawSettings();
        // Waits for one key and does not echo it; no Enter is needed to choose a setting.
        lastKey = ReadKey();
        // A setting's prompt replaces the whole screen; white is still the colour.
        switch (lastKey) {
            case 'v':
                ClrScr();
                Write("Max volume = ");
                ReadLn(maxVolume);
                break;
            case 'r':
                ClrScr();
                Write("Replays = ");
                ReadLn(replays);
                break;
            case 'n':
                ClrScr();
                Write("Notes = ");
                ReadLn(notesPerReplay);
                break;
            case 'd':
                ClrScr();
                Write("Delay = ");
                ReadLn(maxDelay);
                break;
            case 's':
                ClrScr();
                Write("Nosound point = ");
                ReadLn(nosoundPoint);
                break;
            case 'p':
                ClrScr();
                Write("Plainer(tm) = ");
                ReadLn(plainer);
                break;
            case 'u':
                ClrScr();
                Write("Upandow(tm) = ");
                ReadLn(upandow);
                break;
            default:  // any other key only redraws
                break;
        }
    } while (lastKey != kKeyExit);
}

}  // namespace melody

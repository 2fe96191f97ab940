/*
 * Runs a keyboard menu in which one key prints phrases of randomly drawn fragments and another
 * sets how many fragments a phrase has. The count lives in partsCount, written by the prompt and
 * read at the start of a phrase; until a positive number is entered, a phrase is the bare label.
 */
#include "babble/babble.h"

namespace babble {

namespace {
constexpr std::uint8_t kGenerate = 'g';
constexpr std::uint8_t kOptions = 'o';
}  // namespace

void Babble::run() {
    do {
        ClrScr();
        // Reseeded on every pass, so each return to the menu starts a fresh sequence.
        Randomize();
        drawMenu();
        menuKey = ReadKey();
        switch (menuKey) {
            case kGenerate:
                generatePhrase();
                break;
            case kOptions:
                askPartsCount();
                break;
            default:
                break;  // Esc leaves the loop; every other code only redraws
        }
    } while (menuKey != kEsc);
    Halt(0);
}

void Babble::drawMenu() {
    TextColor(kLightRed);
    WriteLn();
    WriteLn("[g] - genegate");
    WriteLn();
    WriteLn("[o] - options");
    WriteLn();
    WriteLn("[esc] - exit");
    WriteLn();
    WriteLn("by jk.Tarvolm");
}

void Babble::askPartsCount() {
    ClrScr();
    Write("kol-vo chastei: ");
    Read(partsCount);
}

void Babble::generatePhrase() {
    std::uint8_t key = 0;
    do {
        ClrScr();
        TextColor(kYellow);
        Write("BRED: ");
        TextColor(kLightGreen);
        const int parts = partsCount;
        for (int part = 1; part <= parts; ++part) {
            // Alternating colours keep the seams visible where fragments join without a space.
            TextColor(part % 2 == 1 ? kLightGreen : kGreen);
            const std::uint16_t index = Random(kFragmentCount);
            Write(fragmentTable[index]);
        }
        // Esc here leads back to the menu, not out: run() tests menuKey, which still holds 'g'.
        key = ReadKey();
    } while (key == kGenerate);
}

}  // namespace babble

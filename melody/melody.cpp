// Start-up and the main menu.
#include "melody/melody.h"

namespace melody {

namespace {

constexpr const char* kBanner[] = {
    R"(|\  /|   /\   | |\  |     |\  /| |--- |\  | |  |)",
    R"(| \/ |  /__\  | | \ |     | \/ | |--- | \ | |  |)",
    R"(|    | /    \ | |  \|     |    | |--- |  \| \__|)",
};

constexpr const char* kMenuItems[] = {
    "[p] - play", "[g] - generate melody", "[n] - new settings", "[e] - edit settings", "[esc] - exit",
};

// 65 blanks put the signature at the right of row 25.
constexpr const char* kSignature = "                                                                 by jk.Tarvolm";

constexpr std::int16_t kKeyG = 'g';
constexpr std::int16_t kKeyN = 'n';
constexpr std::int16_t kKeyP = 'p';
constexpr std::int16_t kKeyE = 'e';

// Polling interval of the menu, which is also how often the banner changes colour.
constexpr std::uint16_t kMenuPollDelay = 50000;

}  // namespace

void Melody::run() {
    startUp();
    do {
        mainMenu();
    } while (lastKey != kEsc);
    Halt(0);
}

void Melody::startUp() {
    ClrScr();
    Randomize();
    pitches[1] = unsetMark;
    plainer = 10000;
}

void Melody::drawMainMenu() {
    ClrScr();
    TextColor(static_cast<u8>(Random(15) + 1));
    WriteLn();
    for (const char* line : kBanner) {
        WriteLn(line);
    }
    TextColor(kWhite);
    for (int i = 0; i < 4; ++i) {
        WriteLn();
    }
    bool first = true;
    for (const char* item : kMenuItems) {
        if (!first) {
            WriteLn();  // the empty line between two items
        }
        first = false;
        WriteLn(item);
    }
    for (int i = 0; i < 7; ++i) {
        WriteLn();
    }
    // No line break after the signature: one would scroll the screen.
    Write(kSignature);
}

void Melody::mainMenu() {
    for (;;) {
        drawMainMenu();
        Delay(kMenuPollDelay);
        lastKey = 0;
        if (KeyPressed()) {
            lastKey = ReadKey();
        }
        if (lastKey == kKeyG || lastKey == kKeyN || lastKey == kKeyP || lastKey == kEsc || lastKey == kKeyE) {
            break;
        }
    }

    switch (lastKey) {
        case kKeyG:
            generateMelody();
            break;
        case kKeyE:
            if (pitches[1] == unsetMark) {
                pitches[1] = 0;
            }
            editSettings();
            break;
        case kKeyP:
            if (pitches[1] == unsetMark) {
                pitches[1] = 0;
                askOptions();
            } else {
                drawMelody();
                playMelody();
            }
            break;
        case kKeyN:
            if (pitches[1] == unsetMark) {
                pitches[1] = 0;
            }
            askOptions();
            break;
        default:  // Esc: the main loop ends
            break;
    }
}

}  // namespace melody

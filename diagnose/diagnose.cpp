/*
 * Scores a typed name letter by letter and shows one of two verdicts on the total. enterName()
 * resets the sum and the row, then has takeKey() handle keys until Enter; showResult() reads the
 * sum, and awaitChoice() returns for another name or halts.
 */
#include "diagnose/diagnose.h"

namespace diagnose {

std::int32_t Diagnose::letterValue(std::int32_t code) {
    // 96 is 'a' - 1 and 105 is 'i', so 'c' gives 3, 'j' 10 and 'z' 170.
    if (code >= 'a' && code <= 'i') return code - 96;
    if (code >= 'j' && code <= 'z') return (code - 105) * 10;
    return 0;
}

// Higher bits are dropped, so 66202 (65536 + 666) matches too.
bool Diagnose::isBeast(std::int32_t sum) { return plat::wrapU16(sum) == kBeastNumber; }

void Diagnose::run() {
    for (;;) {
        enterName();
        showResult();
        awaitChoice();
    }
}

void Diagnose::enterName() {
    ClrScr();
    TextColor(kPromptColor);
    Write("please, enter your name (familiya i.o.)");
    nameSum = 0;
    rowCounter = 0;
    do {
        takeKey();
    } while (keyCode != kEnter);
}

void Diagnose::takeKey() {
    keyCode = ReadKey();
    // Until a letter has counted, every key clears what came before it.
    if (nameSum == 0) ClrScr();
    // The 26th key finds rowCounter at 25 and goes back to row 1.
    if (rowCounter > kLastRow - 1) {
        rowCounter = 0;
        ClrScr();
    }
    wasUpperCase = keyCode >= 'A' && keyCode <= 'Z';
    // Folded before scoring, so 'A' and 'a' both count 1; the echo undoes it.
    if (wasUpperCase) keyCode += 32;

    rowCounter += 1;
    const std::int32_t value = letterValue(keyCode);
    if (value != 0) {
        nameSum = plat::wrap32(std::int64_t{nameSum} + value);
        TextColor(kValueColor);
        GotoXY(3, static_cast<u8>(rowCounter));
        Write(value);
    }

    // Every key is echoed as typed; control codes act on the cursor.
    TextColor(kEchoColor);
    GotoXY(1, static_cast<u8>(rowCounter));
    Write(static_cast<char>(wasUpperCase ? keyCode - 32 : keyCode));

    TextColor(kValueColor);
    GotoXY(10, 1);
    Write("your number=", nameSum);
}

void Diagnose::showResult() {
    TextColor(kResultColor);
    GotoXY(10, 1);
    Write("your number=", nameSum);
    GotoXY(10, 3);
    Write("press [Enter] to reenter or press [Esc] to exit");
    GotoXY(10, 7);
    Write("diagnosis:");
    GotoXY(11, 9);
    Write(isBeast(nameSum) ? "APOCALYPSYSE BEAST!!!" : "homo sapiens");
}

void Diagnose::awaitChoice() {
    for (;;) {
        const std::int32_t choice = ReadKey();
        if (choice == kEnter) return;
        if (choice == kEsc) Halt(0);
    }
}

}  // namespace diagnose

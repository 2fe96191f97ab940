#pragma once
// The name-number diagnosis: a typed name is scored letter by letter, each key
// echoed on a row of its own with the letter's value beside it and the running
// total at the top; Enter ends the name and the result names the typist.
#include <cstdint>

#include "platform/program.h"

namespace diagnose {

using namespace plat::key_codes;
using namespace plat::colours;

class Diagnose : public plat::ProgramBase {
public:
    static constexpr std::uint8_t kPromptColor = kLightRed;
    static constexpr std::uint8_t kValueColor = kDarkGray;  // values and running total
    static constexpr std::uint8_t kEchoColor = kLightGreen;
    static constexpr std::uint8_t kResultColor = kYellow;
    static constexpr std::int32_t kLastRow = 25;
    static constexpr std::int32_t kBeastNumber = 666;

    explicit Diagnose(plat::Platform& platform) : plat::ProgramBase(platform) {}

    // Name after name until Esc on a result screen, which halts with 0.
    void run() override;

    // Shows the prompt and takes keys until Enter; nameSum holds the score.
    void enterName();
    // Reads one key of a name and shows it: clears the screen while no letter
    // has counted yet and when the rows are used up (starting again at row 1),
    // counts a letter, echoes the key on its row and rewrites the running total.
    void takeKey();
    // The score and the diagnosis, over the rows of the name.
    void showResult();
    // Waits for Enter (returns, for a new name) or Esc (halts with 0); other
    // keys are ignored.
    void awaitChoice();

    // Worth of a lower-case letter code: a-i 1-9, j-z 10-170; 0 for any other
    // code, which has no value.
    static std::int32_t letterValue(std::int32_t code);
    // The sum's low 16 bits are 666.
    static bool isBeast(std::int32_t sum);

    std::int32_t nameSum = 0;     // letter values of the name so far, wrapping at 32 bits
    std::int32_t rowCounter = 0;  // row of the last key's echo, 0 before the first
    std::int32_t keyCode = 0;     // last key, an upper-case letter folded to lower case
    bool wasUpperCase = false;    // the last key was A-Z
};

}  // namespace diagnose

#pragma once
// babble: prints "BRED: " and a chosen number of word fragments drawn at
// random from a fixed table, in alternating greens. A three-item menu writes
// a phrase, asks for the number of parts, or ends the program.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/program.h"

namespace babble {

using namespace plat::key_codes;
using namespace plat::colours;

inline constexpr int kFragmentCount = 71;

// The fragments a phrase is made of, written exactly as they stand: one
// without a trailing space runs into the next part as one made-up word.
extern const std::array<std::string_view, kFragmentCount> fragmentTable;

class Babble : public plat::ProgramBase {
public:
    explicit Babble(plat::Platform& platform) : ProgramBase(platform) {}

    // The menu loop; Esc in the menu ends the program with exit code 0.
    void run() override;

    // The number prompt: reads one integer (the rest of a typed line stays
    // for the next prompt) into partsCount, keeping its low 16 bits.
    void askPartsCount();

    // Writes phrases of partsCount parts, a new one for every 'g', and
    // returns on any other key, which it uses up.
    void generatePhrase();

    std::int16_t partsCount = 0;
    std::uint16_t menuKey = 0;  // the key last read in the menu

private:
    void drawMenu();
};

}  // namespace babble

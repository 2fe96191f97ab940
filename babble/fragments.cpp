/*
 * Defines the fixed list of text pieces that phrases are built from. Babble::generatePhrase draws
 * an index with Random(kFragmentCount) and writes the entry unchanged, so the spacing inside the
 * strings is part of the data. For example, drawing 30, 31 and 26 gives "multymegabob ".
 */
#include "babble/babble.h"

namespace babble {

// The header's extern declaration gives this const array external linkage; without it the table
// would be local to its own translation unit. kFragmentCount must match the list: an extra entry
// fails to compile, while a missing one leaves an empty view that prints nothing. Duplicates carry
// weight: "metil " (1 and 12) has two chances in 71, a single entry one.
const std::array<std::string_view, kFragmentCount> fragmentTable = {
    "glu",             // 0
    "metil ",          // 1
    "dibil ",          // 2
    "odno",            // 3
    "balda",           // 4
    "idio",            // 5
    "marazmo",         // 6
    "met ",            // 7
    "down ",           // 8
    "net ",            // 9
    "ne",              // 10
    "lopuh ",          // 11
    "metil ",          // 12
    "propil ",         // 13
    "butil ",          // 14
    "baklush ",        // 15
    "feel ",           // 16
    " ",               // 17
    "-",               // 18
    "tziklo",          // 19
    " tupoi ",         // 20
    "zayatz ",         // 21
    "vanya ",          // 22
    " zhirniy ",       // 23
    "lipida ",         // 24
    "bazilla ",        // 25
    "bob ",            // 26
    "dir ",            // 27
    "bum",             // 28
    " vonuchiy ",      // 29
    "multy",           // 30
    "mega",            // 31
    "super",           // 32
    "hry",             // 33
    "ezh ",            // 34
    "tupo",            // 35
    "sclero",          // 36
    "mokhnaril ",      // 37
    "chuchundra ",     // 38
    "war ",            // 39
    "hammer ",         // 40
    "kukuhumusu ",     // 41
    "lag ",            // 42
    "er ",             // 43
    "mongernshtern ",  // 44
    "kop ",            // 45
    "chik ",           // 46
    "shut ",           // 47
    "odno",            // 48
    "pokemon ",        // 49
    "bobr ",           // 50
    "balbes ",         // 51
    "jay ",            // 52
    "makaka ",         // 53
    "gomo",            // 54
    "fobo",            // 55
    "fob ",            // 56
    " of ",            // 57
    "mezo",            // 58
    "neo",             // 59
    "paleo",           // 60
    "zhuk ",           // 61
    "tyap",            // 62
    "trepo",           // 63
    "hryak ",          // 64
    "kuzya ",          // 65
    "fritz ",          // 66
    "neudachnik ",     // 67
    "lit ",            // 68
    "osel ",           // 69
    "shet ",           // 70
};

}  // namespace babble

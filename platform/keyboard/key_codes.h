#pragma once
// The codes a PC keyboard read gives a program. A character key gives its
// character code; an extended key (arrows, the cursor block, function keys,
// Alt combinations) gives 0 and then its scan code, read one after the other.
// The key mapping of the real backends, the terminal decoder, the headless
// key scripts and the programs all use these names.
#include <cstdint>

namespace plat {
inline namespace key_codes {

// ---- Character codes ----
inline constexpr std::uint8_t kExtendedKey = 0;  // an extended key's first code; its scan code follows
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlEnter = 10;  // a line feed
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;  // also Ctrl+[
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kCtrlBackspace = 127;
// Ctrl+A to Ctrl+Z are 1 to 26; Ctrl+\ ] 6 - follow Esc as 28 to 31.
inline constexpr std::uint8_t kCtrlA = 1;
inline constexpr std::uint8_t kCtrlBackslash = 28;

// ---- Scan codes of extended keys ----
inline constexpr std::uint8_t kScanCtrl2 = 3;  // Ctrl+2 (Ctrl+@)
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
inline constexpr std::uint8_t kScanCtrlEnd = 117;
inline constexpr std::uint8_t kScanCtrlPageDown = 118;
inline constexpr std::uint8_t kScanCtrlHome = 119;
inline constexpr std::uint8_t kScanCtrlPageUp = 132;
// F1 to F10 are ten codes in a row from each of these.
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanShiftF1 = 84;
inline constexpr std::uint8_t kScanCtrlF1 = 94;
inline constexpr std::uint8_t kScanAltF1 = 104;
inline constexpr std::uint8_t kScanAltF9 = kScanAltF1 + 8;
// Alt+1 to Alt+9 are nine codes in a row; Alt+0, Alt+- and Alt+= follow.
inline constexpr std::uint8_t kScanAlt1 = 120;
inline constexpr std::uint8_t kScanAlt0 = 129;
inline constexpr std::uint8_t kScanAltMinus = 130;
inline constexpr std::uint8_t kScanAltEquals = 131;

}  // namespace key_codes
}  // namespace plat

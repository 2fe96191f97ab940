// Terminal input bytes to PC key codes.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::DecodedKey;
using plat::TerminalKeyDecoder;
using plat::keymap::KeyAction;

// Feeds raw terminal bytes to TerminalKeyDecoder and compares the keys that come out with the
// codes a program would read. codesOf flattens the decoded keys into plain ints, so a test can
// list what it expects in one vector. decode runs one whole input through a decoder of its own,
// feed and then flush, and serves the table and the piped-line test. The last two tests call feed
// themselves, to put the end of a read in the middle of a sequence.
constexpr int kBreak = -1;
// Negative like kBreak, so neither marker can be mistaken for the 0 before an extended key or for
// a code the tests expect.
constexpr int kTakeOver = -2;

// The codes a program would read (0 and the scan code for an extended key),
// with kBreak for a Ctrl-Break and kTakeOver for the watcher's F11.
std::vector<int> codesOf(const std::vector<DecodedKey>& keys) {
    std::vector<int> codes;
    // The pasted flag does not reach the result, so the paste test reads it from the keys
    // themselves.
    for (const auto& [a, pasted] : keys) {
        if (a.kind == KeyAction::Kind::Break) {
            codes.push_back(kBreak);
        } else if (a.kind == KeyAction::Kind::TakeOver) {
            codes.push_back(kTakeOver);
        } else {
            // An extended key takes two entries: Up becomes 0, 72, while the character 'a' becomes
            // the single entry 97.
            if (a.key.extended) codes.push_back(0);
            codes.push_back(a.key.code);
        }
    }
    return codes;
}

std::vector<int> decode(const std::string& bytes, bool lineFeedIsEnter = false) {
    TerminalKeyDecoder decoder(lineFeedIsEnter);
    std::vector<DecodedKey> out;
    decoder.feed(bytes, out);
    // Without the flush a lone Esc would stay pending, since it may be the start of a sequence. At
    // the end of the input it counts as 27, while a sequence cut short, such as ESC [1;5, gives
    // nothing.
    decoder.flush(out);
    return codesOf(out);
}

TEST(TerminalKeyDecoder, DecodesWhatTerminalsSend) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> codes;
    };
    // Some literals are split because a hex escape takes in all hex digits that follow: "\x03b"
    // would be one escape, not Ctrl+C and b. Ctrl+@ needs the counted string constructor, as a
    // string made from "\0" ends before its first byte. In the sequences, the number after the
    // semicolon is the modifier: 2 Shift, 3 Alt, 5 Ctrl.
    const std::vector<Case> cases = {
        {"characters", "aZ 5", {'a', 'Z', ' ', '5'}},
        {"UTF-8 to CP437", "\xC3\xA9\xE2\x95\x90", {130, 205}},
        {"character without a code",
         "\xE2\x82\xAC"
         "x",
         {'x'}},
        {"Enter sends CR", "\r", {13}},
        {"LF is Ctrl+Enter on a terminal", "\n", {10}},
        {"Backspace sends DEL or BS", "\x7f\x08", {8, 8}},
        {"Tab", "\t", {9}},
        {"Ctrl+letters", "\x01\x1a", {1, 26}},
        {"Ctrl+\\ ] ^ _", "\x1c\x1d\x1e\x1f", {28, 29, 30, 31}},
        {"Ctrl+@", std::string(1, '\0'), {0, 3}},
        {"Ctrl+C is a break",
         "a\x03"
         "b",
         {'a', kBreak, 'b'}},
        {"lone Esc", "\x1b", {27}},
        {"Esc twice", "\x1b\x1b", {27, 27}},
        {"Esc then an arrow", "\x1b\x1b[A", {27, 0, 72}},
        // A control byte cannot continue a sequence: it ends it and counts on its own.
        {"Esc then Enter", "\x1b\r", {27, 13}},
        {"Esc then Ctrl+C", "\x1b\x03", {27, kBreak}},
        {"Esc then Backspace", "\x1b\x7f", {27, 8}},
        {"Enter inside a sequence", "\x1b[1\r", {13}},
        {"Esc inside a sequence starts a new one", "\x1b[1\x1b[B", {0, 80}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
        {"arrows in application mode", "\x1bOA\x1bOD", {0, 72, 0, 75}},
        {"Home End as letters", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"Home End as numbers", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
        {"Ctrl+Left Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {0, 115, 0, 116}},
        {"Ctrl+PgUp Ctrl+Home", "\x1b[5;5~\x1b[1;5H", {0, 132, 0, 119}},
        {"Ctrl+Up gives nothing", "\x1b[1;5A", {}},
        {"Shift+Up is Up", "\x1b[1;2A", {0, 72}},
        {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F1 rxvt", "\x1b[11~", {0, 59}},
        {"F1-F5 Linux console", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
        {"F5-F10", "\x1b[15~\x1b[17~\x1b[21~", {0, 63, 0, 64, 0, 68}},
        {"Shift+F1", "\x1b[1;2P", {0, 84}},
        {"Ctrl+F5", "\x1b[15;5~", {0, 98}},
        {"Alt+F9", "\x1b[20;3~", {0, 112}},
        {"F11 takes over, F12 is not read", "\x1b[23~\x1b[24~", {kTakeOver}},
        {"Shift+Tab", "\x1b[Z", {0, 15}},
        {"Alt+letter", "\x1bx", {0, 45}},
        {"Alt+Shift+letter", "\x1bX", {0, 45}},
        {"Alt+digit",
         "\x1b"
         "1",
         {0, 120}},
        {"terminal replies are not keys", "\x1b[?1;2c\x1b[<0;3;4M", {}},
        {"an unfinished sequence is dropped", "\x1b[1;5", {}},
        {"broken UTF-8",
         "\xC3"
         "a",
         {'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.codes);
    }
}

TEST(TerminalKeyDecoder, PipedLinesEndWithEnter) {
    EXPECT_EQ(decode("12\n", true), (std::vector<int>{'1', '2', 13}));
    // CR LF counts as one Enter: a single 13 stands between '2' and '3'.
    EXPECT_EQ(decode("12\r\n3\n", true), (std::vector<int>{'1', '2', 13, '3', 13}));
}

TEST(TerminalKeyDecoder, SequencesSplitAcrossReadsStayWhole) {
    TerminalKeyDecoder decoder(false);
    std::vector<DecodedKey> out;
    decoder.feed("\x1b", out);
    EXPECT_TRUE(decoder.pending());
    decoder.feed("[1;", out);
    EXPECT_TRUE(out.empty());
    // Completes ESC [1;5D, which is Ctrl+Left (0, 115), and brings the first byte of a two-byte
    // character. The next read supplies the second byte, and the pair becomes 130. No flush
    // follows, so feed alone must deliver both keys.
    decoder.feed("5D\xC3", out);
    decoder.feed("\xA9", out);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(codesOf(out), (std::vector<int>{0, 115, 130}));
}

TEST(TerminalKeyDecoder, PastedTextIsMarkedAndItsLinesEndWithEnter) {
    TerminalKeyDecoder decoder(false);
    std::vector<DecodedKey> out;
    // The closing bracket split across reads, as a large paste may arrive.
    decoder.feed("x\x1b[200~ab\ncd\r\n\x03\x1b[20", out);
    // Completes the closing ESC [201~, so y and the line feed after it count as typed.
    decoder.feed("1~y\n", out);
    decoder.flush(out);
    // Inside the paste both LF and CR LF give one 13, but the typed LF at the end stays 10. Byte 3
    // is a break even when pasted.
    EXPECT_EQ(codesOf(out), (std::vector<int>{'x', 'a', 'b', 13, 'c', 'd', 13, kBreak, 'y', 10}));
    std::vector<bool> pasted;
    pasted.reserve(out.size());
    for (const auto& key : out) pasted.push_back(key.pasted);
    EXPECT_EQ(pasted, (std::vector<bool>{false, true, true, true, true, true, true, true, false, false}));
}

}  // namespace

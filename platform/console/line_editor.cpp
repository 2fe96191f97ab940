/*
 * Turns keys into an edited line and the line into 32-bit numbers. readNumber takes tokens from
 * the kept line and has typeLine fetch another when nothing but blanks is left. The line and the
 * place reached in it survive between calls, so "3 4" can serve two reads. Each echoed character's
 * position is stored with the scroll count, so that a corrected or refused entry can be wiped even
 * after the screen has moved up.
 */
#include "platform/console/line_editor.h"

#include <charconv>
#include <limits>

#include "platform/keyboard/key_codes.h"
#include "platform/wrap.h"

namespace plat {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::int32_t> LineEditor::parseNumber(std::string_view token) {
    if (token.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        i = 1;
    }
    std::string_view digits = token.substr(i);
    if (digits.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    if (digits[0] == '$') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t hex = 0;
        // The end check refuses a token with anything after its hex digits, such as "$1G".
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), hex, 16);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        // Eight hex digits cover the whole 32-bit pattern: $FFFFFFFF is -1.
        magnitude = static_cast<std::int32_t>(hex);
        // Negating in 64 bits cannot overflow: -$80000000 becomes 2147483648, which wraps back to
        // -2147483648.
        return wrap32(negative ? -magnitude : magnitude);
    }
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one above the largest positive value so that -2147483648 gets through; a
        // positive 2147483648 is refused below. Stopping here also keeps a long run of digits from
        // overflowing the sum.
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

LineEditor::EchoPosition LineEditor::cursorNow() const {
    return EchoPosition{console_.cursorColumn(), console_.cursorRow(), console_.scrolls()};
}

// Text echoed on row 25 at scroll count 3 is on row 23 once the count is 5.
int LineEditor::echoRowNow(const EchoPosition& p) const {
    // Rows scrolled away since the echo count against it; 0 or less is gone.
    return static_cast<int>(static_cast<std::int64_t>(p.row) -
                            static_cast<std::int64_t>(console_.scrolls() - p.scrolls));
}

void LineEditor::eraseEcho(const std::vector<EchoPosition>& echoed, std::size_t from) {
    for (std::size_t i = from; i < echoed.size(); ++i) {
        const int row = echoRowNow(echoed[i]);
        if (row >= 1) console_.blank(echoed[i].column, row);
    }
}

void LineEditor::moveCursorTo(const EchoPosition& p) {
    const int row = echoRowNow(p);
    if (row >= 1) {
        console_.moveCursor(p.column, row);
    } else {
        // The position has scrolled off the top, so the top left corner stands in for it.
        console_.moveCursor(1, 1);
    }
}

void LineEditor::typeLine(std::vector<EchoPosition>& echoed) {
    // `echoed` collects every character this read has echoed (over several
    // lines); the current line's characters are those from `lineStart` on.
    const std::size_t lineStart = echoed.size();
    std::string line;
    for (;;) {
        const std::uint8_t c = console_.takeKey();
        if (c == kExtendedKey) {
            // An extended key: its scan code is no character. A bare 0 is
            // just a key the editor ignores.
            if (console_.scanCodeNext()) console_.takeKey();
            continue;
        }
        if (c == kEnter) {
            console_.newLine();
            break;
        }
        if (c == kBackspace) {
            // Only the current line can be taken back. Its last echo position is needed to place
            // the cursor, so it is popped last.
            if (!line.empty()) {
                line.pop_back();
                eraseEcho(echoed, echoed.size() - 1);
                moveCursorTo(echoed.back());
                echoed.pop_back();
            }
            continue;
        }
        if (c == kEsc) {
            // Lines entered earlier in the same read keep their echo; only positions from
            // lineStart on are wiped.
            if (echoed.size() > lineStart) {
                eraseEcho(echoed, lineStart);
                moveCursorTo(echoed[lineStart]);
                echoed.resize(lineStart);
            }
            line.clear();
            continue;
        }
        // A full line drops further characters without echo, while Enter, Backspace and Esc,
        // handled above, still work.
        if (c < kSpace || c == kCtrlBackspace || line.size() >= kMaxLineLength) continue;
        // The position is noted before the echo, which moves the cursor and may scroll.
        echoed.push_back(cursorNow());
        line.push_back(static_cast<char>(c));
        console_.echo(c);
    }
    line_ = std::move(line);
    position_ = 0;
    linePending_ = true;
}

bool LineEditor::lineExhausted() {
    if (!linePending_) return true;
    while (position_ < line_.size() && isBlank(line_[position_])) ++position_;
    return position_ >= line_.size();
}

std::int32_t LineEditor::readNumber(bool discardRest) {
    std::vector<EchoPosition> echoed;
    std::optional<EchoPosition> echoStart;  // where this read began to echo
    for (;;) {
        // Whether the line holding the token was typed by this read.
        bool typedNow = false;
        // Pressing Enter on an empty or blank line does not end the read; another line is typed,
        // and echoed goes on collecting across them.
        while (lineExhausted()) {
            if (!echoStart) echoStart = cursorNow();
            typeLine(echoed);
            typedNow = true;
        }
        std::size_t end = position_;
        while (end < line_.size() && !isBlank(line_[end])) ++end;
        const std::string_view token(line_.data() + position_, end - position_);
        if (const auto value = parseNumber(token)) {
            // After Read takes 12 from "12 34", the next read starts behind it and gets 34. ReadLn
            // drops the 34.
            position_ = end;
            if (discardRest) linePending_ = false;
            return *value;
        }
        console_.beep();
        linePending_ = false;
        // A token left over from an earlier read's line has no echo recorded here, so nothing is
        // wiped for it. When typedNow is true, echoStart has been set.
        if (typedNow) {
            eraseEcho(echoed, 0);
            moveCursorTo(*echoStart);
        }
        echoed.clear();
    }
}

// A line read to its end by Read still counts as pending, so a following ReadLn() drops it without
// waiting for another Enter.
void LineEditor::skipLine() {
    if (!linePending_) {
        std::vector<EchoPosition> echoed;
        typeLine(echoed);
    }
    linePending_ = false;
}

}  // namespace plat

#pragma once
// UTF-8, the text encoding of the hosts: encoding one code point and
// decoding text into code points.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// UTF-8 text of one code point; a value that is no Unicode scalar value
// (a surrogate, or above U+10FFFF) gives U+FFFD.
std::string utf8(char32_t codePoint);

// The length of the sequence that `lead` starts (1-4), or 0 when it starts
// none (a continuation byte or an invalid lead).
int utf8SequenceLength(std::uint8_t lead);

// Calls onCodePoint(char32_t) for each character of `text`; stray,
// truncated and broken bytes are skipped one at a time.
template <class OnCodePoint>
void decodeUtf8(std::string_view text, OnCodePoint onCodePoint) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const int length = utf8SequenceLength(lead);
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        i += valid ? static_cast<std::size_t>(length) : 1;
        if (valid) onCodePoint(cp);
    }
}

}  // namespace plat

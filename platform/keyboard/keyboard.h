#pragma once
// The keyboard buffer: key codes waiting to be read, bounded like a PC's.
#include <array>
#include <cstdint>
#include <optional>

namespace plat {

// One key press as the keyboard delivers it: a character code, or an
// extended key (read as 0 and then its scan code).
struct Key {
    std::uint8_t code = 0;  // the character code, or the scan code of an extended key
    bool extended = false;

    static constexpr Key character(std::uint8_t c) { return Key{c, false}; }
    static constexpr Key scan(std::uint8_t s) { return Key{s, true}; }
    bool operator==(const Key&) const = default;
};

// Holds up to kCapacity keys; an extended key takes one place for its two
// codes and frees it once its scan code has been read.
class KeyboardBuffer {
public:
    static constexpr int kCapacity = 15;

    // Puts a key at the end; false (and nothing stored) when the buffer is full.
    bool push(Key key);
    bool full() const { return count_ == kCapacity; }
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }

    // Takes the next code: a character, or 0 and then the scan code; nothing
    // when the buffer is empty.
    std::optional<std::uint8_t> pop();
    // The last code taken was an extended key's 0; its scan code comes next.
    bool scanPending() const { return scanPending_; }

private:
    std::array<Key, kCapacity> keys_{};
    int head_ = 0;
    int count_ = 0;
    bool scanPending_ = false;  // the head key's 0 has been read, its scan code has not
};

}  // namespace plat

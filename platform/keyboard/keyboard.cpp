/*
 * Queues keys in a fixed ring and hands them out code by code.
 */
#include "platform/keyboard/keyboard.h"

namespace plat {

bool KeyboardBuffer::push(Key key) {
    if (full()) return false;
    keys_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = key;
    ++count_;
    return true;
}

std::optional<std::uint8_t> KeyboardBuffer::pop() {
    if (empty()) return std::nullopt;
    const Key key = keys_[static_cast<std::size_t>(head_)];
    if (key.extended && !scanPending_) {
        // The key keeps its place, so after Up's 0 the next call returns 72.
        scanPending_ = true;
        return 0;
    }
    scanPending_ = false;
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return key.code;
}

}  // namespace plat

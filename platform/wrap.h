#pragma once
// Fixed-width wrap-around arithmetic.
//
// The programs compute with 16-bit (and a few 32-bit) integers that wrap on
// overflow on purpose. Signed overflow is undefined in C++, so every such
// expression is computed in a wide type and narrowed with these helpers;
// narrowing an integer to a signed type is modular since C++20.
#include <cstdint>

namespace plat {

// The low 16 bits of v, read as a signed value (70000 -> 4464, 40000 -> -25536).
constexpr std::int16_t wrap16(std::int64_t v) { return static_cast<std::int16_t>(v); }

// The low 16 bits of v, read as an unsigned value (-1 -> 65535).
constexpr std::uint16_t wrapU16(std::int64_t v) { return static_cast<std::uint16_t>(v); }

// The low 32 bits of v, read as a signed value.
constexpr std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(v); }

}  // namespace plat

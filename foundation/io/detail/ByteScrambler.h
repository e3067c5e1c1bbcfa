#pragma once

#include <cstdint>

// The byte scrambler behind GEncryptOutStream and GDecryptInStream. It is NOT
// encryption: there is no key, the two constants below are fixed in the
// program, and anyone who has the program can undo it. It only keeps stored
// values from being readable at a glance. Every byte is substituted on its
// own, independently of its position.
//
// The constants must never change: values scrambled with other constants
// cannot be read back.
namespace GStreamDetail
{
inline constexpr std::uint8_t kScrambleMask = 0xA5;
inline constexpr std::uint8_t kScrambleAddend = 0x3B;

inline std::uint8_t ScrambleByte(std::uint8_t b)
{
    return static_cast<std::uint8_t>((b ^ kScrambleMask) + kScrambleAddend);
}

inline std::uint8_t UnscrambleByte(std::uint8_t b)
{
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(b - kScrambleAddend) ^ kScrambleMask);
}
} // namespace GStreamDetail

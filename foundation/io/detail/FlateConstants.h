#pragma once

namespace GStreamDetail
{
// Both deflate filters read their source in pieces of this size.
inline constexpr int kFlatePieceSize = 102400;

// "Problem using the ZLib compression library"
inline constexpr int kZLibFailure = 2455;
} // namespace GStreamDetail

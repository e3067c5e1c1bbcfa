#pragma once

namespace GStreamDetail
{
// Both deflate filters read their source in pieces of this size.
inline constexpr int kFlatePieceSize = 102400;
} // namespace GStreamDetail

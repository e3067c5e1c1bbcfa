#pragma once

// Small checks shared by the fuzz targets: a failed check aborts, which
// libFuzzer reports with the input that caused it.

#include <cstdlib>
#include <cstring>

#include "foundation/core/GBuffer.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/text/GBufferText.h"

namespace fuzz
{

// Starts the foundation once for the whole run; it is never stopped.
inline void StartFoundation()
{
    static GBasicFramework* foundation = new GBasicFramework;
    (void)foundation;
}

// The same, with LF line ends for the text the target writes and reads back.
inline void StartFoundationWithLFLineEnds()
{
    StartFoundation();
    SetPlatformLineEnds(0, true);
}

inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

inline bool SameBytes(const GBuffer& a, const GBuffer& b)
{
    return a.GetLength() == b.GetLength() &&
           (a.GetLength() == 0 ||
            std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetLength())) == 0);
}

// Two dictionaries with the same keys and values.
template <class Dict> bool SameEntries(const Dict& a, const Dict& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (const auto& bucket : a)
    {
        const auto* other = b.FindValue(bucket.GetKey());
        if (other == nullptr || !(*other == bucket.GetValue()))
            return false;
    }
    return true;
}

} // namespace fuzz

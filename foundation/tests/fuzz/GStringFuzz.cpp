// Text operations on arbitrary UTF-16 (odd lengths and lone surrogates
// included): the case-insensitive order must agree with comparing
// lower-cased copies, lower-casing keeps the length, and the editing and
// formatting operations keep their invariants.

#include <cstdint>
#include <cstdlib>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
bool Started()
{
    GBasicFramework::Initialize();
    return true;
}

GString Text(const uint8_t* data, size_t size)
{
    return GString(GBuffer(data, static_cast<int>(size)), GUnicodeEncoding::GetInstance());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Started();
    (void)started;
    if (size < 1 || size > 2048)
        return 0;

    size_t split = data[0] % (size);
    GString a = Text(data + 1, split);
    GString b = Text(data + 1 + split, size - 1 - split);

    GString la = a;
    GString lb = b;
    la.ToLower();
    lb.ToLower();
    if (la.GetBuffer().GetLength() != a.GetBuffer().GetLength())
        std::abort();
    if (a.IsLessNoCase(b) != (la.Compare(lb) < 0))
        std::abort();
    if (a.IsLessNoCase(b) && b.IsLessNoCase(a))
        std::abort();

    GString f = a;
    int placeholders = f.CountPlaceholders();
    f.Format(b, b);
    if (placeholders == 0 && !(f == a))
        std::abort();

    // Replacing by nothing removes every occurrence that the scan meets.
    GString r = a;
    if (b.GetBuffer().GetLength() >= 2)
    {
        bool found = a.Find(b) >= 0;
        if (r.ReplaceAll(0, b, GString("")) != found)
            std::abort();
        if (r.GetBuffer().GetLength() > a.GetBuffer().GetLength())
            std::abort();
    }
    GString m = a.Mid(split % 7, static_cast<int>(size % 5) - 1);
    if (m.GetBuffer().GetLength() > a.GetBuffer().GetLength())
        std::abort();
    if ((a == b) != (a.Compare(b) == 0) || ((a == b) && a.Hash() != b.Hash()))
        std::abort();
    return 0;
}

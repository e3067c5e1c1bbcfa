// Reads arbitrary text as the text form of a localisable message, the way a
// peer's answer arrives. Malformed text may only raise GException; whatever
// is read must write a text form that reads back to the same message
// (measures within the precision of their decimal text, paths normalised
// once more).

#include "foundation/startup/GBasicFramework.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GEncoding.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
bool SameMessage(const GLngString& a, const GLngString& b)
{
    if (a.GetStringID() != b.GetStringID() || !(a.GetLiteralText() == b.GetLiteralText()) ||
        a.GetArgumentCount() != b.GetArgumentCount())
        return false;
    for (int i = 0; i < a.GetArgumentCount(); ++i)
    {
        const GLngString::Argument& x = a.GetArgument(i);
        const GLngString::Argument& y = b.GetArgument(i);
        if (x.GetKind() != y.GetKind())
            return false;
        if (x.GetKind() == GLngString::kKindMeasure)
        {
            // Beyond 1e15 the decimal text of a double is not exact enough
            // to compare (number text digits past the 17th are not kept).
            const double scale = std::fmax(1.0, std::fabs(x.GetDouble()));
            if (scale < 1e15 && std::fabs(x.GetDouble() - y.GetDouble()) > 1e-8 * scale)
                return false;
        }
        else if (x.GetKind() == GLngString::kKindMessage)
        {
            if (!SameMessage(*x.GetMessage(), *y.GetMessage()))
                return false;
        }
        else if (x.GetKind() == GLngString::kKindPath)
        {
            // Reading normalises a path again, and normalising removes one
            // trailing separator at a time: "a//" reads back as "a/".
            GPathName again;
            again.SetString(x.GetPath()->GetString());
            if (!(again.GetString() == y.GetPath()->GetString()))
                return false;
        }
        else if (!(x == y))
        {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    // The first byte picks how the rest is taken: UTF-8 or raw UTF-16 units.
    const bool wide = (data[0] & 1) != 0;
    GEncoding* encoding = wide ? GEncoding::GetUnicode() : GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8);
    const int length = static_cast<int>(wide ? (size - 1) & ~size_t(1) : size - 1);
    const GString text(reinterpret_cast<const char*>(data + 1), length, encoding);

    std::unique_ptr<GLngString> message;
    try
    {
        message = GLngString::FromText(text);
    }
    catch (const GException&)
    {
        return 0;
    }
    if (!message)
        std::abort();

    GString first;
    message->ToText(first);
    std::unique_ptr<GLngString> again = GLngString::FromText(first); // must not throw
    if (!SameMessage(*message, *again))
        std::abort();
    (void)message->GetText();
    return 0;
}

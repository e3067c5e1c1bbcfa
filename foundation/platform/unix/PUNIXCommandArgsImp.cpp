#include "foundation/platform/unix/PUNIXCommandArgsImp.h"

#include <cstring>

#include "foundation/files/GPathName.h"

PUNIXCommandArgsImp::PUNIXCommandArgsImp(int argc, char** argv)
{
    // Arguments are often file names, so bytes that are not UTF-8 are kept
    // the way path names keep them instead of emptying the argument.
    for (int i = 0; i < argc; ++i)
        mArguments.Append(argv[i] != nullptr
                              ? GPathName::FromUnits(GPathName::DecodeNative(argv[i], std::strlen(argv[i])))
                              : GString());
    Normalize();
}

PUNIXCommandArgsImp::PUNIXCommandArgsImp(int argc, const unsigned short* const* argv)
{
    for (int i = 0; i < argc; ++i)
        mArguments.Append(GString(argv[i]));
    Normalize();
}

void PUNIXCommandArgsImp::Normalize()
{
    constexpr unsigned short kQuote = '"';
    for (int i = mArguments.GetCount() - 1; i >= 0; --i)
    {
        GString& arg = mArguments[i];
        if (arg.IsEmpty())
        {
            mArguments.Remove(i);
            continue;
        }
        arg.ConvertToUnicode();
        // Only a matching pair of quotes is taken off: "abc keeps all its
        // characters instead of losing the c.
        const GBuffer& bytes = arg.GetBuffer();
        const int units = bytes.GetLength() / 2;
        if (units >= 3)
        {
            const auto* text = reinterpret_cast<const unsigned short*>(bytes.GetData());
            if (text[0] == kQuote && text[units - 1] == kQuote)
                arg = arg.Mid(1, units - 2);
        }
    }
}

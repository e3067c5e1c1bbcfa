#pragma once

#include <string>

#include "foundation/platform/linux/PLinuxPathNameImpBase.h"

// The rules of the POSIX form on Linux. File names are bytes: paths compare
// exactly (case and Unicode form matter) and are never normalised to a
// Unicode form, so a name stored decomposed stays reachable.
//
// Native bytes map to text as UTF-8; a byte that is not part of valid UTF-8
// is carried as the lone unit U+DC80 + byte and written back as that byte,
// so every name the system lists can be handed back to it unchanged.
class PLinuxPathNameImp : public PLinuxPathNameImpBase
{
public:
    static std::string EncodeNative(const std::u16string& units);
    static std::u16string DecodeNative(const char* bytes, size_t length);

protected:
    // Start of the last component: -1 for an empty text or one that ends
    // with '/', otherwise one past the last '/'.
    static int NameStart(const std::u16string& path);
    static bool UnitsEqual(const std::u16string& a, const std::u16string& b) { return a == b; }
};

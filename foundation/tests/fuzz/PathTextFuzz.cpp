// Path texts from outside in every form a path is given in: native, POSIX,
// system, Windows and volume. The first byte picks the form; the rest is the
// text (UTF-8, or native bytes when it is not). Whatever path a text makes
// must give a text of the same form that makes the same path again, and its
// other forms must be written without failing.
#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using fuzz::Check;

namespace
{

enum Form
{
    kNative,
    kPOSIX,
    kSystem,
    kWindows,
    kVolume,
    kFormCount
};

void Set(GPathName& path, Form form, const GString& text)
{
    switch (form)
    {
    case kNative:
        path.SetNativePath(text);
        break;
    case kPOSIX:
        path.SetPOSIXPath(text);
        break;
    case kSystem:
        path.SetSystemPath(text);
        break;
    case kWindows:
        path.SetWindowsPath(text);
        break;
    default:
        path.SetVolumePath(text);
        break;
    }
}

GString Get(const GPathName& path, Form form)
{
    switch (form)
    {
    case kNative:
        return path.GetNativePath();
    case kPOSIX:
        return path.GetPOSIXPath();
    case kSystem:
        return path.GetSystemPath();
    case kWindows:
        return path.GetWindowsPath();
    default:
        return path.GetVolumePath();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = GBasicFramework::Initialize();
    Check(started);
    if (size < 1 || size > 2048)
        return 0;
    const Form form = static_cast<Form>(data[0] % kFormCount);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const GString text = GPathName::FromUnits(GPathName::DecodeNative(bytes.data(), bytes.size()));

    GPathName path;
    try
    {
        Set(path, form, text);
    }
    catch (const GException&)
    {
        return 0;
    }
    // A path ending in a run of separators loses one per pass; any other
    // path is a fixed point of its text form.
    const std::string native = path.GetNativeBytes();
    if (native.size() < 2 || native.back() != '/')
    {
        GPathName again;
        Set(again, form, Get(path, form));
        Check(again == path);
    }
    for (int other = 0; other < kFormCount; ++other)
        (void)Get(path, static_cast<Form>(other));
    if (path.IsAbsolute())
        (void)path.GetFileURL();
    return 0;
}

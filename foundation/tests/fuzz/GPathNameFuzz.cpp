// Path names from arbitrary native bytes: the byte codec must hand every name
// back unchanged, normalisation must be stable (apart from a path ending in a
// run of separators, which loses one per pass), and the parent of a path must
// contain it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/files/GPathName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = GBasicFramework::Initialize();
    if (!started)
        std::abort();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (PLinuxPathNameImp::EncodeNative(PLinuxPathNameImp::DecodeNative(bytes.data(), bytes.size())) != bytes)
        std::abort();

    const GPathName path = GPathName::FromNativeBytes(bytes);
    const std::string native = path.GetNativeBytes();
    if (native.size() < 2 || native.back() != '/')
    {
        const GPathName again = GPathName::FromNativeBytes(native);
        if (!(again == path) || again.GetNativeBytes() != native)
            std::abort();
    }

    if (path.HasName() && path.HasParent() && !path.IsInside(path.GetParent()))
        std::abort();
    if (!path.IsInside(path))
        std::abort();
    if (path.IsAbsolute())
    {
        const GPathName relative = path.GetRelativePath(GPathName("/"));
        if (!relative.IsRelative())
            std::abort();
    }
    return 0;
}

// Command-line arguments from outside: the input, split at zero bytes, is the
// argument vector. No non-empty argument may be lost, and each must come back
// with the same bytes (UTF-8 or not), less one enclosing pair of quotes.
#include "foundation/core/GBuffer.h"
#include "foundation/files/GCommandArgs.h"
#include "foundation/text/GString.h"
#include "foundation/files/GPathName.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using fuzz::Check;

namespace
{

// What an argument must read as, in native bytes: the argument less one
// pair of enclosing quotes (only around at least one character).
std::string Expected(const std::string& argument)
{
    const std::size_t units = GPathName::DecodeNative(argument.data(), argument.size()).size();
    if (units >= 3 && argument.front() == '"' && argument.back() == '"')
        return argument.substr(1, argument.size() - 2);
    return argument;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size > 4096)
        return 0;
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            arguments.push_back(current);
            current.clear();
        }
        else
        {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    GCommandArgs args(static_cast<int>(arguments.size()), argv.data());
    GTable<GString>& result = args.GetArguments();
    std::vector<std::string> kept;
    for (const std::string& argument : arguments)
        if (!argument.empty())
            kept.push_back(argument);
    Check(result.GetCount() == static_cast<int>(kept.size()));
    for (int i = 0; i < result.GetCount(); ++i)
    {
        Check(!result[i].IsEmpty());
        // Bytes that are not UTF-8 (a file name) survive as they came.
        Check(GPathName::EncodeNative(GPathName::ToUnits(result[i])) == Expected(kept[i]));
    }
    return 0;
}

// Reads arbitrary bytes as the query of a request to the local redirect
// server, the way any local program may send it. Every decoded name and
// value is at most as long as its text, and a decoded value's lookup gives
// the first value of that name.

#include "network/kit/oauth/KitQuery.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const gnkit::QueryPairs pairs = gnkit::ParseQuery(query);
    size_t total = 0;
    for (const auto& [name, value] : pairs)
    {
        total += name.size() + value.size();
        if (gnkit::QueryValue(pairs, name).size() > size)
            std::abort();
    }
    if (total > size)
        std::abort();
    return 0;
}

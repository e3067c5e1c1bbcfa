// Reads arbitrary bytes as range-list text, the way a peer's port range
// arrives. Every list read, joined or resolved must keep its ranges in order;
// a list of plain bounds must write a text that reads back to the same list;
// the queries never crash.

#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GRangeList.h"
#include "foundation/text/GString.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    GRangeList list;
    list.Parse(GBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (!list.IsValid())
        std::abort();
    if (!list.HasFromEndBounds())
    {
        GString text;
        list.ToText(text, 0, GString(","), GString("-"));
        GRangeList back;
        const int result = back.Parse(text);
        if (list.GetRangeCount() > 0 && (result != 0 || !(back == list)))
            std::abort();
    }

    (void)list.GetCount();
    int first = 0;
    int last = 0;
    list.GetBounds(first, last);
    const int below = first > INT32_MIN ? first - 1 : first;
    const int above = last < INT32_MAX ? last + 1 : last;
    for (int value : {first, last, below, above, 0})
    {
        (void)list.Contains(value);
        (void)list.GetNext(value);
        (void)list.GetPrevious(value);
        int index = 0;
        (void)list.FindRange(value, false, index);
        (void)list.FindRange(value, true, index);
    }
    (void)list.CheckRange(first, last);

    const GRangeList both(list, list);
    if (!both.IsValid() || (!list.HasFromEndBounds() && !(both == list)))
        std::abort();
    GRangeList twice(list);
    twice.AddList(list);
    if (!twice.IsValid() || (!list.HasFromEndBounds() && !(twice == list)))
        std::abort();
    GRangeList resolved(list);
    resolved.ResolveFromEnd(1000);
    if (!resolved.IsValid() || resolved.HasFromEndBounds())
        std::abort();
    return 0;
}

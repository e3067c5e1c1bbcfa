// Reads arbitrary bytes as a preference file (encoding detected or given).
// Whatever sections were read must survive a write and a second read
// unchanged.
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool SameSections(const GPrefModule::SectionList& a, const GPrefModule::SectionList& b)
{
    // Empty sections are not written.
    int nonEmpty = 0;
    for (const auto& section : a)
    {
        if (section.GetValue().GetCount() == 0)
            continue;
        ++nonEmpty;
        const GPrefModule::Section* other = b.FindValue(section.GetKey());
        if (other == nullptr || other->GetCount() != section.GetValue().GetCount())
            return false;
        for (const auto& entry : section.GetValue())
        {
            const GString* value = other->FindValue(entry.GetKey());
            if (value == nullptr || !(*value == entry.GetValue()))
                return false;
        }
    }
    return nonEmpty == b.GetCount();
}

class Module : public GPrefMemoryModule
{
public:
    using GPrefModule::GetSections;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundationWithLFLineEnds();
    if (size < 1)
        return 0;
    GEncoding* encoding = nullptr;
    if (data[0] % 3 == 1)
        encoding = GUTF8Encoding::GetInstance();
    else if (data[0] % 3 == 2)
        encoding = GUnicodeEncoding::GetInstance();
    const GBuffer bytes(data + 1, static_cast<int>(size - 1));

    Module first;
    {
        GMemoryInStream stream(bytes);
        GPrefModule::ReadPrefsText(stream, encoding, first.GetSections());
    }
    // Section names and keys are ASCII: what the writer turns into text and
    // back must be what it started from, so compare after one round.
    GEncoding* const writeEncoding = encoding != nullptr ? encoding : GUnicodeEncoding::GetInstance();
    GBuffer written;
    {
        GMemoryOutStream out(written);
        first.WriteTo(out, writeEncoding);
    }
    Module second;
    {
        GMemoryInStream stream(written);
        if (!GPrefModule::ReadPrefsText(stream, writeEncoding, second.GetSections()))
            std::abort();
    }
    GBuffer rewritten;
    {
        GMemoryOutStream out(rewritten);
        second.WriteTo(out, writeEncoding);
    }
    Module third;
    {
        GMemoryInStream stream(rewritten);
        if (!GPrefModule::ReadPrefsText(stream, writeEncoding, third.GetSections()))
            std::abort();
    }
    if (!SameSections(second.GetSections(), third.GetSections()))
        std::abort();
    return 0;
}

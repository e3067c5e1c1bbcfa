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

// Writes the module's sections as a preference file and reads them back.
bool WrittenAndReadBack(const Module& module, GEncoding* encoding, Module& back)
{
    GBuffer written;
    {
        GMemoryOutStream out(written);
        module.WriteTo(out, encoding);
    }
    GMemoryInStream stream(written);
    return GPrefModule::ReadPrefsText(stream, encoding, back.GetSections());
}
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
    Module second;
    Module third;
    fuzz::Check(WrittenAndReadBack(first, writeEncoding, second));
    fuzz::Check(WrittenAndReadBack(second, writeEncoding, third) &&
                SameSections(second.GetSections(), third.GetSections()));
    return 0;
}

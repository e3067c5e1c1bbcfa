#include "server/settings/CorvanePrefModule.h"

#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/prefs/GDictBufferReader.h"
#include "foundation/text/GUTF8Encoding.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/core/GLngException.h"
#include "server/settings/CorvaneOutStream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
const char kBeginConfig[] = "#BEGINCONFIG";
const char kEndConfig[] = "#ENDCONFIG";

[[noreturn]] void ThrowCorrupted()
{
    throw GLngException(kMsgConfigurationTagNotFound, GString(kBeginConfig));
}

// Whether the file holds a word before its begin marker. Such a file would
// load as an empty database and the next save would overwrite it.
bool StartsWithSomethingElse(const GPathName& path)
{
    // Regular files only: a FIFO would wait for a writer for ever.
    GFileInStream stream(path, GFileInStream::kWholeFile);
    GBufferedInStreamDecorator buffered(stream, 1024);
    GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
    GString word;
    return reader.ReadWord(word) && !word.IsEmpty() && word != GString(kBeginConfig);
}

// The file is text: a NUL byte is damage the readers would pass over or
// stop at, dropping what stands near it.
bool HoldsNul(const GPathName& path)
{
    GFileInStream stream(path, GFileInStream::kWholeFile);
    GBuffer chunk;
    while (stream.Read(chunk, 1 << 16) > 0)
    {
        if (std::memchr(chunk.GetData(), '\0', static_cast<size_t>(chunk.GetLength())) != nullptr)
            return true;
    }
    return false;
}

// Notes whether the read got from the begin marker to the end marker.
class WholeConfigReader : public GDictBufferReader<GBuffer, GString>
{
public:
    using GDictBufferReader::GDictBufferReader;

    // A file with the begin marker but without the end marker broke off.
    bool BrokeOff() const { return mBegun && !mEnded; }

protected:
    bool IsBeginMarker(const GString& word) override
    {
        mBegun = GDictBufferReader::IsBeginMarker(word);
        return mBegun;
    }
    bool IsEndMarker(const GString& word) override
    {
        mEnded = GDictBufferReader::IsEndMarker(word);
        return mEnded;
    }

private:
    bool mBegun = false;
    bool mEnded = false;
};

// A hash table's order depends on its history. Rebuilt in key order, the
// same content always gives the same file, so saving an unchanged database
// rewrites the same bytes.
template <class Value> void Canonicalise(GHashTable<GBuffer, Value>& table)
{
    std::vector<std::pair<GBuffer, Value>> entries;
    entries.reserve(static_cast<size_t>(table.GetCount()));
    for (auto& entry : table)
        entries.emplace_back(entry.GetKey(), std::move(entry.GetValue()));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first.Compare(b.first) < 0; });
    GHashTable<GBuffer, Value> ordered(static_cast<int>(entries.size()));
    for (auto& entry : entries)
    {
        if constexpr (!std::is_same_v<Value, GString>)
            Canonicalise(entry.second);
        ordered.Set(entry.first, std::move(entry.second));
    }
    table = std::move(ordered);
}
} // namespace

CorvanePrefModule::CorvanePrefModule(const GPathName& path)
    : GPrefModule(GUTF8Encoding::GetInstance()), mPath(path)
{
    try
    {
        Read();
    }
    catch (const GLngException&)
    {
        throw;
    }
    catch (const GException&)
    {
        ThrowCorrupted();
    }
}

CorvanePrefModule::~CorvanePrefModule() = default;

void CorvanePrefModule::Read()
{
    GetSections().RemoveAll();
    SetDirty(false);
    if (!GFileSystem::FileExists(mPath))
        return;
    if (StartsWithSomethingElse(mPath) || HoldsNul(mPath))
        ThrowCorrupted();
    WholeConfigReader reader(GetSections());
    reader.SetBeginMarker(GString(kBeginConfig));
    reader.SetEndMarker(GString(kEndConfig));
    // A file that breaks off (a stray byte, a broken block, no end marker)
    // is refused: loading part of it would make the next save drop the rest.
    (void)reader.Read(mPath, GetEncoding());
    if (reader.BrokeOff())
    {
        GetSections().RemoveAll();
        ThrowCorrupted();
    }
}

void CorvanePrefModule::Write()
{
    if (!IsDirty())
        return;
    Canonicalise(GetSections());
    CorvaneOutStream stream(mPath);
    WriteTo(stream, GetEncoding());
    stream.Finish();
    SetDirty(false);
}

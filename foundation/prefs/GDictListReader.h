#pragma once

// Reads a section list: a begin marker, any number of quoted section names
// each followed by a dictionary block, and an end marker. The owner sets the
// two markers before reading.
//
// A broken dictionary block drops its section and ends the read with true:
// the sections before it stay, the rest of the input is not read. A stray
// word where a section name or the end marker belongs gives false.

#include <type_traits>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/prefs/DictionaryText.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GString.h"

class GEncoding;
class GInStream;

template <class SectionKey, class Key, class Value> class GDictListReader
{
public:
    using Dictionary = GHashTable<Key, Value>;
    using SectionList = GHashTable<SectionKey, Dictionary>;

    // Borrows the target; it must outlive the reader.
    explicit GDictListReader(SectionList& ioTarget) : mTarget(ioTarget) {}
    virtual ~GDictListReader() = default;
    GDictListReader(const GDictListReader&) = delete;
    GDictListReader& operator=(const GDictListReader&) = delete;

    void SetBeginMarker(const GString& marker) { mBeginMarker = marker; }
    void SetEndMarker(const GString& marker) { mEndMarker = marker; }

    // Null encoding: detected from the byte-order mark.
    bool Read(GInStream& stream, GEncoding* encoding)
    {
        mTarget.RemoveAll();
        GBufferedInStreamDecorator buffered(stream, 1024);
        GBin2TextStream reader(buffered, encoding);
        GString word;
        if (!reader.ReadWord(word) || !IsBeginMarker(word))
            return false;
        GString name;
        for (;;)
        {
            reader.SkipWhitespace(true);
            if (reader.ReadQuotedString(name))
            {
                SectionKey key;
                ConvertSectionName(name, key);
                // A repeated name starts over: only the later block counts.
                mTarget.Set(key, Dictionary());
                Dictionary* dictionary = mTarget.FindValue(key);
                if (!ReadDictionary(*dictionary, reader))
                {
                    mTarget.Remove(key);
                    return true;
                }
                continue;
            }
            if (!reader.ReadWord(word))
                return true;
            return IsEndMarker(word);
        }
    }

    // A missing file is an empty list. An empty or relative path throws.
    bool Read(const GPathName& path, GEncoding* encoding)
    {
        if (!GFileSystem::FileExists(path))
        {
            mTarget.RemoveAll();
            return true;
        }
        // What goes wrong while reading names the file.
        GExceptionContextScope scope(path);
        GFileInStream stream(path, GFileInStream::kWholeFile);
        return Read(stream, encoding);
    }

protected:
    // Byte keys are the name's ASCII bytes; text keys the name itself.
    virtual void ConvertSectionName(const GString& name, SectionKey& outKey)
    {
        if constexpr (std::is_same_v<SectionKey, GBuffer>)
            name.GetBytes(outKey, GASCIIEncoding::GetInstance());
        else
            outKey = name;
    }
    virtual bool IsBeginMarker(const GString& word) { return word == mBeginMarker; }
    virtual bool IsEndMarker(const GString& word) { return word == mEndMarker; }

private:
    SectionList& mTarget;
    GString mBeginMarker;
    GString mEndMarker;
};

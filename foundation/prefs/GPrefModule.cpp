/*
 * Holds the sections as nested hash tables and does the lookup, change and transaction work on
 * them, while the derived kinds supply Read and Write. Set and the two removals mark the module
 * dirty, and the Write of a derived kind uses that mark to decide whether to save. The outermost
 * BeginTransaction copies the tables and the dirty flag; the matching EndTransaction either
 * restores both or drops the copy. WriteTo turns the tables into text, and the two static readers
 * parse that text with the same markers.
 */
#include "foundation/prefs/GPrefModule.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/prefs/DictionaryText.h"
#include "foundation/prefs/GDictBufferReader.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
const char kBeginPrefs[] = "#BEGINPREFS";
const char kEndPrefs[] = "#ENDPREFS";

// Never modified; every missing value refers to it.
const GString& EmptyText()
{
    static const GString empty;
    return empty;
}

void SetMarkers(GDictBufferReader<GBuffer, GString>& reader)
{
    reader.SetBeginMarker(GString(kBeginPrefs));
    reader.SetEndMarker(GString(kEndPrefs));
}
} // namespace

GPrefModule::GPrefModule(GEncoding* encoding)
    : mTransactionDepth(0), mCommitSeen(false), mDirty(false), mSavedDirty(false), mEncoding(encoding)
{
    // The module owns one reference for as long as it keeps the pointer.
    if (mEncoding != nullptr)
        mEncoding->AddRef();
}

GPrefModule::~GPrefModule()
{
    if (mEncoding != nullptr)
        mEncoding->Release();
}

// A missing entry and an empty value look the same here; Contains tells them apart. The reference
// can point into the table, so it must not be held across a change of the module.
const GString& GPrefModule::Get(const GBuffer& section, const GBuffer& key) const
{
    const Section* entries = mSections.FindValue(section);
    if (entries == nullptr)
        return EmptyText();
    const GString* value = entries->FindValue(key);
    return value != nullptr ? *value : EmptyText();
}

void GPrefModule::Set(const GBuffer& section, const GBuffer& key, const GString& value)
{
    mDirty = true;
    Section* entries = mSections.FindValue(section);
    if (entries == nullptr)
    {
        mSections.Set(section, Section());
        // Looked up again because the value has to go into the section inside the table, not into
        // the temporary passed to Set.
        entries = mSections.FindValue(section);
    }
    entries->Set(key, value);
}

bool GPrefModule::Contains(const GBuffer& section, const GBuffer& key) const
{
    const Section* entries = mSections.FindValue(section);
    return entries != nullptr && entries->Contains(key);
}

void GPrefModule::Flush()
{
    Write();
}

void GPrefModule::Reload()
{
    Read();
}

void GPrefModule::BeginTransaction()
{
    // Nested calls just count; a second snapshot would lose the state that the outermost rollback
    // returns to.
    if (mTransactionDepth++ == 0)
    {
        mSnapshot = std::make_unique<SectionList>(mSections);
        mSavedDirty = mDirty;
        mCommitSeen = false;
    }
}

bool GPrefModule::IsDirty() const
{
    return mDirty;
}

void GPrefModule::SetDirty(bool dirty)
{
    mDirty = dirty;
}

void GPrefModule::EndTransaction(bool commit)
{
    // An unbalanced call has nothing to end.
    if (mTransactionDepth <= 0)
        return;
    // One true at any level is enough: begin, begin, end(true), end(false) keeps all changes,
    // including those made outside the inner pair.
    mCommitSeen = mCommitSeen || commit;
    if (--mTransactionDepth == 0)
    {
        if (!mCommitSeen)
        {
            mSections = std::move(*mSnapshot);
            mDirty = mSavedDirty;
        }
        // Dropped after a commit as well, since SetPersistent takes a snapshot that is not null as
        // the sign of an open transaction.
        mSnapshot.reset();
    }
}

// The value goes into the live sections and into the snapshot, so a rollback puts back tables that
// already contain it.
void GPrefModule::SetPersistent(const GBuffer& section, const GBuffer& key, const GString& value)
{
    Set(section, key, value);
    if (mSnapshot != nullptr)
    {
        Section* entries = mSnapshot->FindValue(section);
        if (entries == nullptr)
        {
            mSnapshot->Set(section, Section());
            entries = mSnapshot->FindValue(section);
        }
        entries->Set(key, value);
        // A rollback takes the dirty flag from here, and the persistent value still has to reach
        // the store.
        mSavedDirty = true;
    }
}

void GPrefModule::RemoveSection(const GBuffer& section)
{
    // Set even when the section does not exist.
    mDirty = true;
    mSections.Remove(section);
}

void GPrefModule::SetEncoding(GEncoding* encoding)
{
    // The new reference is taken first: with the same encoding passed again, releasing first could
    // destroy it.
    if (encoding != nullptr)
        encoding->AddRef();
    if (mEncoding != nullptr)
        mEncoding->Release();
    mEncoding = encoding;
}

// Appends to what the table already holds, as GetKeys does; GetSection clears its result first.
void GPrefModule::GetSectionNames(GTable<GBuffer>& ioNames) const
{
    for (const auto& bucket : mSections)
        ioNames.Append(bucket.GetKey());
}

void GPrefModule::GetKeys(const GBuffer& section, GTable<GBuffer>& ioKeys) const
{
    const Section* found = mSections.FindValue(section);
    if (found == nullptr)
        return;
    for (const auto& bucket : *found)
        ioKeys.Append(bucket.GetKey());
}

void GPrefModule::GetSection(const GBuffer& section, Section& outEntries) const
{
    outEntries.RemoveAll();
    const Section* found = mSections.FindValue(section);
    if (found != nullptr)
        outEntries = *found;
}

void GPrefModule::Remove(const GBuffer& section, const GBuffer& key)
{
    mDirty = true;
    Section* found = mSections.FindValue(section);
    if (found != nullptr)
        found->Remove(key);
}

void GPrefModule::Import(const GPrefModule& other)
{
    // Importing from oneself must not walk the tables that Set changes.
    const SectionList* source = &other.mSections;
    SectionList copy;
    if (&other == this)
    {
        copy = mSections;
        source = &copy;
    }
    for (const auto& section : *source)
        for (const auto& entry : section.GetValue())
            Set(section.GetKey(), entry.GetKey(), entry.GetValue());
}

void GPrefModule::WriteTo(GOutStream& ioStream, GEncoding* encoding) const
{
    // Without an encoding no text comes out, and an empty file would replace
    // every preference.
    if (encoding == nullptr)
        throw GSimpleException(GMessageID::kInvalidDataToEncode);
    GText2BinStream writer(ioStream, encoding, true);
    writer.WriteString(kBeginPrefs);
    writer.WriteLineEnd();
    for (const auto& section : mSections)
    {
        if (section.GetValue().GetCount() == 0)
            continue;
        writer.WriteLineEnd();
        writer.WriteQuotedString(GString(section.GetKey()));
        writer.WriteLineEnd();
        WriteDictionary(section.GetValue(), writer);
    }
    writer.WriteLineEnd();
    writer.WriteString(kEndPrefs);
    writer.WriteLineEnd();
}

bool GPrefModule::ReadPrefsText(GInStream& stream, GEncoding* encoding, SectionList& outSections)
{
    GDictBufferReader<GBuffer, GString> reader(outSections);
    SetMarkers(reader);
    return reader.Read(stream, encoding);
}

bool GPrefModule::ReadPrefsFile(const GPathName& path, GEncoding* encoding, SectionList& outSections)
{
    GDictBufferReader<GBuffer, GString> reader(outSections);
    SetMarkers(reader);
    return reader.Read(path, encoding);
}

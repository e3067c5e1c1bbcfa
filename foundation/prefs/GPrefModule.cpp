#include "foundation/prefs/GPrefModule.h"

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

GPrefModule::GPrefModule(GEncoding* inEncoding)
    : mTransactionDepth(0), mCommitSeen(false), mDirty(false), mSavedDirty(false), mEncoding(inEncoding)
{
    if (mEncoding != nullptr)
        mEncoding->AddRef();
}

GPrefModule::~GPrefModule()
{
    if (mEncoding != nullptr)
        mEncoding->Release();
}

const GString& GPrefModule::Get(const GBuffer& inSection, const GBuffer& inKey) const
{
    const Section* section = mSections.FindValue(inSection);
    if (section == nullptr)
        return EmptyText();
    const GString* value = section->FindValue(inKey);
    return value != nullptr ? *value : EmptyText();
}

void GPrefModule::Set(const GBuffer& inSection, const GBuffer& inKey, const GString& inValue)
{
    mDirty = true;
    Section* section = mSections.FindValue(inSection);
    if (section == nullptr)
    {
        mSections.Set(inSection, Section());
        section = mSections.FindValue(inSection);
    }
    section->Set(inKey, inValue);
}

bool GPrefModule::Contains(const GBuffer& inSection, const GBuffer& inKey) const
{
    const Section* section = mSections.FindValue(inSection);
    return section != nullptr && section->Contains(inKey);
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

void GPrefModule::SetDirty(bool inDirty)
{
    mDirty = inDirty;
}

void GPrefModule::EndTransaction(bool inCommit)
{
    // An unbalanced call has nothing to end.
    if (mTransactionDepth <= 0)
        return;
    mCommitSeen = mCommitSeen || inCommit;
    if (--mTransactionDepth == 0)
    {
        if (!mCommitSeen)
        {
            mSections = std::move(*mSnapshot);
            mDirty = mSavedDirty;
        }
        mSnapshot.reset();
    }
}

void GPrefModule::SetPersistent(const GBuffer& inSection, const GBuffer& inKey, const GString& inValue)
{
    Set(inSection, inKey, inValue);
    if (mSnapshot != nullptr)
    {
        Section* section = mSnapshot->FindValue(inSection);
        if (section == nullptr)
        {
            mSnapshot->Set(inSection, Section());
            section = mSnapshot->FindValue(inSection);
        }
        section->Set(inKey, inValue);
        mSavedDirty = true;
    }
}

void GPrefModule::RemoveSection(const GBuffer& inSection)
{
    mDirty = true;
    mSections.Remove(inSection);
}

void GPrefModule::SetEncoding(GEncoding* inEncoding)
{
    if (inEncoding != nullptr)
        inEncoding->AddRef();
    if (mEncoding != nullptr)
        mEncoding->Release();
    mEncoding = inEncoding;
}

void GPrefModule::GetSectionNames(GTable<GBuffer>& ioNames) const
{
    for (const auto& bucket : mSections)
        ioNames.Append(bucket.GetKey());
}

void GPrefModule::GetKeys(const GBuffer& inSection, GTable<GBuffer>& ioKeys) const
{
    const Section* section = mSections.FindValue(inSection);
    if (section == nullptr)
        return;
    for (const auto& bucket : *section)
        ioKeys.Append(bucket.GetKey());
}

void GPrefModule::GetSection(const GBuffer& inSection, Section& outEntries) const
{
    outEntries.RemoveAll();
    const Section* section = mSections.FindValue(inSection);
    if (section != nullptr)
        outEntries = *section;
}

void GPrefModule::Remove(const GBuffer& inSection, const GBuffer& inKey)
{
    mDirty = true;
    Section* section = mSections.FindValue(inSection);
    if (section != nullptr)
        section->Remove(inKey);
}

void GPrefModule::Import(const GPrefModule& inOther)
{
    // Importing from oneself must not walk the tables that Set changes.
    const SectionList* source = &inOther.mSections;
    SectionList copy;
    if (&inOther == this)
    {
        copy = mSections;
        source = &copy;
    }
    for (const auto& section : *source)
        for (const auto& entry : section.GetValue())
            Set(section.GetKey(), entry.GetKey(), entry.GetValue());
}

void GPrefModule::WriteTo(GOutStream& ioStream, GEncoding* inEncoding) const
{
    GText2BinStream writer(ioStream, inEncoding, true);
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

bool GPrefModule::ReadPrefsText(GInStream& inStream, GEncoding* inEncoding, SectionList& outSections)
{
    GDictBufferReader<GBuffer, GString> reader(outSections);
    SetMarkers(reader);
    return reader.Read(inStream, inEncoding);
}

bool GPrefModule::ReadPrefsFile(const GPathName& inPath, GEncoding* inEncoding, SectionList& outSections)
{
    GDictBufferReader<GBuffer, GString> reader(outSections);
    SetMarkers(reader);
    return reader.Read(inPath, inEncoding);
}

/*
 * Keeps records of string files with their language codes and display names, and answers lookups
 * between files, codes and names. SetCacheFile loads records from a cache of dictionary blocks,
 * GetInfoForFile adds those of files not yet known, and the destructor writes them back. The
 * methods share mRecords under GStringManager's lock and call one another while holding it, so
 * that lock must let the same thread in again.
 */
#include "foundation/prefs/GLanguageList.h"

#include "foundation/core/GHashTable.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/prefs/DictionaryText.h"
#include "foundation/prefs/GStringFileReader.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <atomic>

namespace
{
constexpr int kRomanNameID = 921032;
constexpr int kJapaneseNameID = 921033;

const char kPathKey[] = "PathName_Native";
const char kLanguageKey[] = "LanguageID";
const char kRomanKey[] = "LanguageNameRomanScript";
const char kJapaneseKey[] = "LanguageNameJapaneseScript";

std::atomic<GLanguageList*> gInstance{nullptr};

// The language tag is lowered first, so "JA_jp" and "ja-JP" both match; any tag that begins with
// "ja" counts.
bool FirstPreferredIsJapanese()
{
    GString first = PLinuxPlatform::GetFirstPreferredLanguage();
    first.ToLower();
    return first.StartsWith(GString("ja"));
}
} // namespace

GLanguageList* GLanguageList::GetInstance()
{
    return gInstance.load();
}

void GLanguageList::SetInstance(GLanguageList* list)
{
    GStringManager::WithLock(
        [list]
        {
            // The new list is in place before the old one is deleted, whose destructor still
            // writes its cache. A pointer to the old list taken from GetInstance earlier is dead
            // after that. Passing the current list again must not delete it, hence the comparison.
            GLanguageList* previous = gInstance.exchange(list);
            if (previous != list)
                delete previous;
        });
}

GLanguageList::GLanguageList() : mNameScript(FirstPreferredIsJapanese() ? kJapaneseScript : kRomanScript) {}

GLanguageList::~GLanguageList()
{
    // An exception leaving a destructor would end the program.
    try
    {
        WriteCache();
    }
    catch (...)
    {
        // The old cache stays; the program goes on.
    }
}

void GLanguageList::SetCacheFile(const GPathName& path)
{
    GStringManager::WithLock(
        [&]
        {
            mCacheFile = path;
            ReadCache();
        });
}

void GLanguageList::ReadCache()
{
    GStringManager::WithLock(
        [&]
        {
            // Without a usable cache mRecords stays as it is, and GetInfoForFile builds records as
            // they are asked for.
            if (mCacheFile.IsEmpty() || !GFileSystem::FileExistsNoThrow(mCacheFile) ||
                GFileSystem::IsLockedOrInUse(mCacheFile))
                return;
            GFileInStream file(mCacheFile, GFileInStream::kWholeFile);
            GBufferedInStreamDecorator buffered(file, 1024);
            GBin2TextStream reader(buffered, nullptr);
            GHashTable<GBuffer, GString> block;
            // Each call empties block first, so no value carries over from the block before. The
            // loop ends at the first block that is not complete, which includes the end of the
            // input.
            while (ReadDictionary(block, reader))
            {
                const GString* path = block.FindValue(GBuffer(kPathKey));
                const GString* language = block.FindValue(GBuffer(kLanguageKey));
                const GString* roman = block.FindValue(GBuffer(kRomanKey));
                const GString* japanese = block.FindValue(GBuffer(kJapaneseKey));
                // A block lacking one of the four keys is skipped, and reading goes on with the
                // next.
                if (path == nullptr || language == nullptr || roman == nullptr || japanese == nullptr)
                    continue;
                GPathName filePath;
                filePath.SetNativePath(*path);
                // Added to the records already there, so setting another cache file keeps the
                // earlier ones.
                mRecords.Append(GLanguageInfo(filePath, *language, *roman, *japanese));
            }
        });
}

void GLanguageList::WriteCache()
{
    GStringManager::WithLock(
        [&]
        {
            if (mCacheFile.IsEmpty())
                return;
            if (GFileSystem::FileExistsNoThrow(mCacheFile) && GFileSystem::IsLockedOrInUse(mCacheFile))
                return;
            // The whole text is built in memory first, so a failure while formatting leaves the
            // cache file untouched.
            GBuffer data;
            {
                GMemoryOutStream memory(data);
                GText2BinStream writer(memory, GUnicodeEncoding::GetInstance(), true);
                for (const GLanguageInfo& info : mRecords)
                {
                    GHashTable<GBuffer, GString> block;
                    block.Set(GBuffer(kPathKey), info.GetPath().GetNativePath());
                    block.Set(GBuffer(kLanguageKey), info.GetLanguageID());
                    block.Set(GBuffer(kRomanKey), info.GetNameRomanRef());
                    block.Set(GBuffer(kJapaneseKey), info.GetNameJapaneseRef());
                    WriteDictionary(block, writer);
                }
            }
            GAtomicFileOutStream::WriteFile(mCacheFile, data);
        });
}

const GLanguageInfo& GLanguageList::GetInfoForFile(const GPathName& path)
{
    return GStringManager::WithLock(
        [&]() -> const GLanguageInfo&
        {
            // A known path is answered from its record without parsing the file, so names stored
            // earlier are not refreshed.
            for (const GLanguageInfo& info : mRecords)
            {
                if (info.GetPath() == path)
                    return info;
            }
            // The parsed language decides under which code the two names are looked up. The append
            // comes last, so an exception before it adds no record.
            GStringFileReader reader(path);
            reader.Parse();
            const GString language = reader.GetLanguage();
            GString roman;
            GString japanese;
            GStringManager::GetString(language, kRomanNameID, roman);
            GStringManager::GetString(language, kJapaneseNameID, japanese);
            return *mRecords.Append(GLanguageInfo(path, language, roman, japanese));
        });
}

const GLanguageInfo* GLanguageList::FindByLanguageID(const GString& languageID) const
{
    return GStringManager::WithLock(
        [&]() -> const GLanguageInfo*
        {
            // When several files share a language, the first record wins.
            for (const GLanguageInfo& info : mRecords)
            {
                if (info.GetLanguageID() == languageID)
                    return &info;
            }
            return nullptr;
        });
}

const GString& GLanguageList::NameOf(const GLanguageInfo& info) const
{
    // Any script but Japanese gives the Roman name, so FindByName turns other values away before
    // calling this.
    return mNameScript == kJapaneseScript ? info.GetNameJapaneseRef() : info.GetNameRomanRef();
}

const GLanguageInfo* GLanguageList::FindByName(const GString& name) const
{
    return GStringManager::WithLock(
        [&]() -> const GLanguageInfo*
        {
            if (mNameScript != kRomanScript && mNameScript != kJapaneseScript)
                return nullptr;
            for (const GLanguageInfo& info : mRecords)
            {
                if (NameOf(info) == name)
                    return &info;
            }
            return nullptr;
        });
}

const GString& GLanguageList::GetRomanScriptName(const GString& languageID) const
{
    return GStringManager::WithLock(
        [&]() -> const GString&
        {
            if (const GLanguageInfo* info = FindByLanguageID(languageID))
                return info->GetNameRomanRef();
            return GStringManager::GetString(languageID, kRomanNameID);
        });
}

const GString& GLanguageList::GetJapaneseScriptName(const GString& languageID) const
{
    return GStringManager::WithLock(
        [&]() -> const GString&
        {
            if (const GLanguageInfo* info = FindByLanguageID(languageID))
                return info->GetNameJapaneseRef();
            return GStringManager::GetString(languageID, kJapaneseNameID);
        });
}

void GLanguageList::GetLanguageName(const GString& languageID, GString& out) const
{
    // Clearing first leaves out empty for a script that is neither of the two. The ID must not be
    // the same object as out, since it would be emptied before the lookup.
    out.Clear();
    if (mNameScript == kJapaneseScript)
        out = GetJapaneseScriptName(languageID);
    else if (mNameScript == kRomanScript)
        out = GetRomanScriptName(languageID);
}

void GLanguageList::FindLanguageIDByName(const GString& name, GString& out) const
{
    out.Clear();
    GStringManager::WithLock(
        [&]
        {
            if (const GLanguageInfo* info = FindByName(name))
            {
                out = info->GetLanguageID();
                return;
            }
            // English can be found by name even when no record holds it: its display name in the
            // current script is compared directly. Any other unmatched name leaves out empty.
            const GString english("enUS");
            if ((mNameScript == kJapaneseScript &&
                 name == GStringManager::GetString(english, kJapaneseNameID)) ||
                (mNameScript == kRomanScript && name == GStringManager::GetString(english, kRomanNameID)))
                out = english;
        });
}

int GLanguageList::GetCount() const
{
    return GStringManager::WithLock([&] { return mRecords.GetCount(); });
}

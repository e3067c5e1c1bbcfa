/*
 * Holds the program's texts in one table per language, keyed by numeric ID, and answers lookups
 * from them under a single recursive lock. Texts come from built-in rows or from string files; a
 * language without a table has its files searched for in the remembered folder when it is first
 * asked for. Initialize must run before lookups can find the neutral and English tables, and
 * Terminate deletes the tables, so texts obtained by reference must not be used after it. The rest
 * works out which languages can be offered and writes the tables back out as string files.
 */
#include "foundation/prefs/GStringManager.h"

#include "foundation/errors/GStringSource.h"

#include "foundation/core/GHashTable.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileOutStream.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GStringDumpEntry.h"
#include "foundation/platform/GProcessInfo.h"
#include "foundation/core/GDateTime.h"
#include "foundation/errors/GException.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/io/HexEscapedText.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GStringFileReader.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <mutex>

namespace
{
// Codes that found no table are remembered so that their folder is not
// listed again; peers can ask for any code, so only the latest are kept.
constexpr int kMaxTriedLanguages = 64;

// A language's table with its code. Records live at a fixed address until
// Terminate, also after RemoveLanguage, because texts and the current code
// are handed out by reference.
struct LanguageRecord
{
    GString mCode;
    // Owned, though the record has no destructor for it: Terminate deletes the table and then the
    // record.
    GStringTable* mTable;
};

// The whole state of the manager, one instance per process. The helpers ending in "Locked" expect
// the caller to hold mLock already.
struct State
{
    // Recursive: loading a language on its first request registers tables.
    std::recursive_mutex mLock;
    // Pointers rather than values, so that a growing list does not move the records that mCurrent
    // and handed-out codes refer to.
    GTable<LanguageRecord*> mTables;
    // Records taken out by RemoveLanguage. Searches do not see them; they only wait for Terminate.
    GTable<LanguageRecord*> mRemoved;
    // Codes in the order their tables were created, the neutral one left out.
    GTable<GString> mRegistered;
    // Oldest first, so dropping the entry at index 0 forgets the code that was recorded longest
    // ago.
    GTable<GString> mTried;
    // The result of GetLanguages, stored here because it is handed out by reference.
    GTable<GString> mLanguages;
    bool mLanguagesComputed = false;
    // Points at mCode of a record in one of the two lists; null before Initialize and after
    // Terminate. SelectLocked sets it together with mCurrentUTF8 and mCurrentTable, so that the
    // three agree.
    const GString* mCurrent = nullptr;
    GBuffer mCurrentUTF8;
    GStringTable* mCurrentTable = nullptr;
    // Direct pointers to the two fixed tables, which spare each lookup a search by code.
    GStringTable* mEnglish = nullptr;
    GStringTable* mNeutral = nullptr;
    GString mEnglishCode;
    GString mNeutralCode;
    // What the lookups that return a reference hand out when there is no text.
    const GString mEmpty;

    // Kept apart from mFolder, because ClearStringFolder lowers only this flag and leaves the
    // folder and its settings in place.
    bool mFolderSet = false;
    GPathName mFolder;
    GString mPrefix;
    // Both bounds are inclusive.
    int mLowest = 0;
    int mHighest = 0;
    // How many characters after the prefix of a file name are read as its version.
    int mDigits = 0;
    GString mDumpPrefix;
    // Files read from string folders; none is read twice.
    GHashTable<GPathName, bool> mReadFiles;
};

// What the lower layers see of the manager.
class ManagerSource : public GStringSource
{
public:
    const GString& FindString(int id) override { return GStringManager::GetString(id); }
    bool FindString(const GString& language, int id, GString& out) override
    {
        return GStringManager::GetString(language, id, out);
    }
    GBuffer CopyCurrentLanguageUTF8() override { return GStringManager::GetCurrentLanguageUTF8(); }
    void AddTable(const GBuffer& language, const char* encodingName, const GStringTableEntry* rows,
                  int rowCount, bool hexEncoded) override
    {
        GStringManager::AddBuiltInStrings(language, encodingName, rows, rowCount, hexEncoded);
    }
};

// The local static is initialised exactly once, even when several threads make the first call
// together, so the source is also installed once.
State& GetState()
{
    // Kept to the end of the process: texts are handed out by reference.
    // The lower layers reach the manager from its first use on.
    static State* state = []
    {
        GStringSource::SetInstance(new ManagerSource);
        return new State;
    }();
    return *state;
}

// Compares the codes one after the other. A language that was removed is not found, even though
// its record still exists.
LanguageRecord* LookUpRecord(State& state, const GString& code)
{
    for (LanguageRecord* record : state.mTables)
    {
        if (record->mCode == code)
            return record;
    }
    return nullptr;
}

GStringTable* LookUp(State& state, const GString& code)
{
    LanguageRecord* record = LookUpRecord(state, code);
    return record != nullptr ? record->mTable : nullptr;
}

bool Contains(const GTable<GString>& codes, const GString& code)
{
    for (int i = 0; i < codes.GetCount(); ++i)
    {
        if (codes[i] == code)
            return true;
    }
    return false;
}

// The caller holds the lock. This only creates an empty table and reads no files; after
// RemoveLanguage the same code gets a new record, while the old one stays in mRemoved.
GStringTable* GetOrCreateLocked(State& state, const GString& code)
{
    if (GStringTable* table = LookUp(state, code))
        return table;
    auto table = std::make_unique<GStringTable>();
    auto record = std::make_unique<LanguageRecord>(LanguageRecord{code, table.get()});
    state.mTables.Append(record.get());
    record.release();
    // Neutral texts apply under every current language, so their code is not listed as a language
    // of its own.
    if (!(code == state.mNeutralCode) && !Contains(state.mRegistered, code))
        state.mRegistered.Append(code);
    return table.release();
}

// Null deselects: the code and table pointers become null and the UTF-8 copy empty. Terminate
// relies on this to leave no pointer to a deleted record.
void SelectLocked(State& state, LanguageRecord* record)
{
    state.mCurrent = record != nullptr ? &record->mCode : nullptr;
    state.mCurrentUTF8 = record != nullptr
                             ? record->mCode.GetBytes(GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8))
                             : GBuffer();
    state.mCurrentTable = record != nullptr ? record->mTable : nullptr;
}

// Takes a null table as one without texts, so callers can pass the result of a failed table search
// straight on.
const GString* FindText(const GStringTable* table, int id)
{
    return table != nullptr ? table->Find(id) : nullptr;
}

// "Neutral", then the current language, then "enUS".
const GString* SearchLocked(State& state, int id)
{
    // A neutral text wins over one with the same ID in the current language, so an ID in the
    // neutral table reads the same whatever language is selected.
    if (const GString* text = FindText(state.mNeutral, id))
        return text;
    if (const GString* text = FindText(state.mCurrentTable, id))
        return text;
    // English fills the gaps of an incomplete translation, ID by ID.
    return FindText(state.mEnglish, id);
}

GBuffer ASCIIBytes(const GString& text)
{
    return text.GetBytes(GASCIIEncoding::GetInstance());
}

bool StartsWithBytes(const GBuffer& text, const GBuffer& prefix)
{
    // An empty prefix is accepted before memcmp is reached, since memcmp must not be given a null
    // pointer even for a length of 0.
    return text.GetLength() >= prefix.GetLength() &&
           (prefix.GetLength() == 0 ||
            std::memcmp(text.GetData(), prefix.GetData(), prefix.GetLength()) == 0);
}

// The languages of the string folder's files, through the language list,
// which reads a file it does not know yet. Repeats are kept.
GTable<GString> InstalledLanguagesLocked(State& state)
{
    GTable<GString> codes;
    // After ClearStringFolder the folder counts as absent here, although LoadLanguageFiles goes on
    // using it.
    if (!state.mFolderSet || state.mFolder.IsEmpty() || !GFileSystem::FolderExistsNoThrow(state.mFolder))
        return codes;
    GLanguageList* list = GLanguageList::GetInstance();
    if (list == nullptr)
        return codes;
    // With an empty code MatchesStringFile skips its language test, so files of all languages pass
    // as long as prefix and version fit.
    const GString noLanguage;
    for (GFileSystemIterator it(state.mFolder, GFileSystemIterator::kFiles, 0);
         it != GFileSystemIterator::GetEnd(); ++it)
    {
        const GPathName& path = *it.GetCurrent();
        if (GStringManager::MatchesStringFile(path, state.mPrefix, state.mLowest, state.mHighest,
                                              state.mDigits, noLanguage))
            codes.Append(list->GetInfoForFile(path).GetLanguageID());
    }
    return codes;
}

GString FirstTwo(const GString& code)
{
    return code.Mid(0, 2);
}
} // namespace

// Lets a caller hold the manager's lock over several calls. The mutex is recursive, so the
// manager's own methods can still be called on the same thread meanwhile.
GStringManager::LockGuard::LockGuard()
{
    GetState().mLock.lock();
}

GStringManager::LockGuard::~LockGuard()
{
    GetState().mLock.unlock();
}

void GStringManager::Initialize()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    state.mEnglishCode = GString("enUS");
    // Both codes are set before the first table is created, because GetOrCreateLocked compares
    // with the neutral code to keep it off the list of languages.
    state.mNeutralCode = GString("Neutral");
    state.mEnglish = GetOrCreateLocked(state, state.mEnglishCode);
    state.mNeutral = GetOrCreateLocked(state, state.mNeutralCode);
    SelectLocked(state, LookUpRecord(state, state.mEnglishCode));
}

// Deletes current and removed records alike, then empties the lists and pointers that referred to
// them. The string folder settings and the dump prefix are left alone, so a later Initialize
// starts with them still set.
void GStringManager::Terminate()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    for (GTable<LanguageRecord*>* records : {&state.mTables, &state.mRemoved})
    {
        for (LanguageRecord* record : *records)
        {
            delete record->mTable;
            delete record;
        }
        records->RemoveAll();
    }
    state.mRegistered.RemoveAll();
    state.mTried.RemoveAll();
    state.mLanguages.RemoveAll();
    state.mLanguagesComputed = false;
    state.mReadFiles.RemoveAll();
    // The current code and table pointers lead into records that have just been deleted.
    SelectLocked(state, nullptr);
    state.mEnglish = nullptr;
    state.mNeutral = nullptr;
    state.mEnglishCode.Clear();
    state.mNeutralCode.Clear();
}

// Unlike FindTable this never looks for files. GStringFileReader calls it while a file is being
// read, on a thread that may already hold the lock.
GStringTable* GStringManager::GetOrCreateTable(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return GetOrCreateLocked(state, language);
}

// Returns the table for the code and, on the first request for an unknown one, tries to load it
// from the string folder. Null means that no table exists even after that attempt.
GStringTable* GStringManager::FindTable(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (GStringTable* table = LookUp(state, language))
        return table;
    // A code on this list has had its attempt; without the test each request for a missing
    // language would list the folder again.
    if (Contains(state.mTried, language))
        return nullptr;
    // The 65th code pushes out the oldest one, which may then cost another folder listing when it
    // is asked for again.
    if (state.mTried.GetCount() >= kMaxTriedLanguages)
        state.mTried.Remove(0);
    // Recorded before the load, so a nested request for the same code gets null instead of
    // starting a second load.
    state.mTried.Append(language);
    LoadLanguageFiles(language);
    // Searched again rather than assumed: a file registers its texts under the language in its own
    // header, which need not be the code its name was matched with.
    return LookUp(state, language);
}

int GStringManager::LoadLanguageFiles(const GString& language)
{
    State& state = GetState();
    // The remembered folder, also after ClearStringFolder.
    return LoadMatchingFiles(state.mFolder, state.mPrefix, state.mLowest, state.mHighest, state.mDigits,
                             language);
}

int GStringManager::GetTriedLanguageCount()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return state.mTried.GetCount();
}

// Accepts names made of the prefix, then the version digits, with the language code anywhere in
// the name. With prefix "AB", two digits, versions 10 to 20 and language "deDE", the file
// "AB12deDE.lng" matches: 8 characters are enough for 2 + 2 + 4, and version 12 lies in the range.
bool GStringManager::MatchesStringFile(const GPathName& path, const GString& prefix, int lowestVersion,
                                       int highestVersion, int versionDigits, const GString& language)
{
    GString extension = path.GetExtension();
    extension.ToUpper();
    if (!(extension == GString("LNG")))
        return false;
    GString name = path.GetNameWithoutExtension();
    name.ToUpper();
    const GBuffer nameBytes = ASCIIBytes(name);
    // Only the name and the language code are converted to upper case, so the prefix has to be
    // passed in upper case to match letters.
    const GBuffer prefixBytes = ASCIIBytes(prefix);
    GString code(language);
    code.ToUpper();
    const GBuffer codeBytes = ASCIIBytes(code);
    // A negative count is treated as no digits. The version text is then empty and reads as 0, so
    // the range must include 0 for a file to match.
    const int digits = versionDigits > 0 ? versionDigits : 0;
    // Added up in 64 bits, so a very large digit count cannot overflow. The test also guarantees
    // that the digits cut out further down lie inside the name.
    if (static_cast<long long>(nameBytes.GetLength()) <
        static_cast<long long>(prefixBytes.GetLength()) + digits + codeBytes.GetLength())
        return false;
    if (!StartsWithBytes(nameBytes, prefixBytes))
        return false;
    if (codeBytes.GetLength() > 0 && nameBytes.Find(codeBytes, 0, false) < 0)
        return false;
    const std::string versionText(nameBytes.GetData() + prefixBytes.GetLength(), static_cast<size_t>(digits));
    // Reading stops at the first character that is no digit: "1X" gives 1, and a text without
    // leading digits gives 0.
    const long long version = std::strtoll(versionText.c_str(), nullptr, 10);
    return lowestVersion <= version && version <= highestVersion;
}

// Reads the matching files of the folder that have not been read yet and returns how many those
// were; 0 for an empty path or a missing folder. An exception from a file leaves this method, and
// the files after it stay unread.
int GStringManager::LoadMatchingFiles(const GPathName& folder, const GString& prefix, int lowestVersion,
                                      int highestVersion, int versionDigits, const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (folder.IsEmpty() || !GFileSystem::FolderExists(folder))
        return 0;
    int count = 0;
    for (GFileSystemIterator it(folder, GFileSystemIterator::kFiles, 0); it != GFileSystemIterator::GetEnd();
         ++it)
    {
        const GPathName& path = *it.GetCurrent();
        if (!MatchesStringFile(path, prefix, lowestVersion, highestVersion, versionDigits, language))
            continue;
        // A file is read once: reading it again would only repeat its texts,
        // and codes asked for again (see kMaxTriedLanguages) must not cost a
        // read every time.
        if (state.mReadFiles.FindValue(path) != nullptr)
            continue;
        // Marked before the read, so a file whose reading throws is not tried again until
        // Terminate empties the list.
        state.mReadFiles.Set(path, true);
        GStringFileReader reader(path);
        reader.Parse();
        ++count;
    }
    return count;
}

// Only remembers where the files are. Reading starts later, when FindTable is asked for a language
// that has no table.
void GStringManager::SetStringFolder(const GPathName& folder, const GString& prefix, int lowestVersion,
                                     int highestVersion, int versionDigits)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    state.mFolderSet = true;
    state.mFolder = folder;
    state.mPrefix = prefix;
    state.mLowest = lowestVersion;
    state.mHighest = highestVersion;
    state.mDigits = versionDigits;
}

// Chooses between two ways of loading. A ".lng" file whose name starts with "ZQ" makes all
// matching files load at once; otherwise the folder is only remembered and languages load on
// request.
void GStringManager::LoadStringFolder(const GPathName& folder, const GString& prefix, int lowestVersion,
                                      int highestVersion, int versionDigits)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    bool readAll = false;
    if (!folder.IsEmpty())
    {
        for (GFileSystemIterator it(folder, GFileSystemIterator::kFiles, 0);
             it != GFileSystemIterator::GetEnd(); ++it)
        {
            const GPathName& path = *it.GetCurrent();
            GString extension = path.GetExtension();
            extension.ToUpper();
            GString name = path.GetNameWithoutExtension();
            name.ToUpper();
            if (extension == GString("LNG") && name.StartsWith(GString("ZQ")))
            {
                readAll = true;
                break;
            }
        }
    }
    if (readAll)
    {
        const GString everyLanguage;
        LoadMatchingFiles(folder, prefix, lowestVersion, highestVersion, versionDigits, everyLanguage);
        // The "ZQ" files come after the others, so where both define a text for the same language
        // and ID, theirs replaces the earlier one.
        LoadMatchingFiles(folder, GString("ZQ"), lowestVersion, highestVersion, versionDigits, everyLanguage);
        // In this case the folder is not remembered: any folder set earlier stays in force.
        return;
    }
    SetStringFolder(folder, prefix, lowestVersion, highestVersion, versionDigits);
}

void GStringManager::ClearStringFolder()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    // GetStringFolder now returns false and no installed languages are found, while FindTable can
    // still load from the remembered folder.
    state.mFolderSet = false;
}

bool GStringManager::GetStringFolder(GPathName& folder, GString& prefix, int& lowestVersion,
                                     int& highestVersion, int& versionDigits)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    // The output arguments are left unchanged when no folder is set.
    if (!state.mFolderSet)
        return false;
    folder = state.mFolder;
    prefix = state.mPrefix;
    lowestVersion = state.mLowest;
    highestVersion = state.mHighest;
    versionDigits = state.mDigits;
    return true;
}

// The registered languages come first, then those found only as files in the string folder,
// without repeats.
const GTable<GString>& GStringManager::GetLanguages()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (!state.mLanguagesComputed)
    {
        // Collected in a local table and moved over at the end, so an exception while listing the
        // folder leaves the flag unset and the next call starts afresh.
        GTable<GString> languages = state.mRegistered;
        for (const GString& code : InstalledLanguagesLocked(state))
        {
            if (!Contains(languages, code))
                languages.Append(code);
        }
        state.mLanguages = std::move(languages);
        state.mLanguagesComputed = true;
    }
    return state.mLanguages;
}

int GStringManager::GetLanguageCount()
{
    return GetLanguages().GetCount();
}

void GStringManager::ChooseSystemLanguage(const GTable<GString>& available, GString& out)
{
    // The platform call takes byte strings, so the codes go in as ASCII and the chosen one is
    // turned back into a text.
    GTable<GBuffer> codes;
    for (const GString& code : available)
        codes.Append(ASCIIBytes(code));
    GBuffer chosen;
    PLinuxPlatform::GetPreferredLanguageCode(codes, chosen);
    out = GString(std::move(chosen), GASCIIEncoding::GetInstance());
}

// Turns the four-letter codes used here into the hyphenated form of system language settings:
// "deDE" becomes "de-DE".
GString GStringManager::ToSystemLanguageCode(const GString& code)
{
    // The plain rule below would give "zh-CN", "zh-TW" and "ja-JA". System settings tell the two
    // forms of Chinese apart by script, and the region code of Japan is JP.
    if (code == GString("zhCN"))
        return GString("zh-Hans");
    if (code == GString("zhTW"))
        return GString("zh-Hant");
    if (code == GString("jaJA"))
        return GString("ja-JP");
    GString system(code);
    system.ConvertToUnicode();
    // The copy is in two-byte units by now, so half the byte length is the number of units. Codes
    // with fewer than two have no place for the hyphen and come back without one.
    if (system.GetBuffer().GetLength() / 2 >= 2)
        system.Insert(2, GString("-"));
    return system;
}

// Goes through the wishes in order and takes the first that any installed language can serve. On
// false the output is unchanged.
bool GStringManager::MatchPreferredLanguage(const GTable<GString>& preferred, GString& out)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    GTable<GString> installed = InstalledLanguagesLocked(state);
    const GString english("enUS");
    // English counts as available even without a file, because Initialize creates its table.
    if (!Contains(installed, english))
        installed.Insert(0, english);
    // Runs parallel to the installed list: index i here belongs to code i there, which is how a
    // match finds its way back to the internal code.
    GTable<GString> systemCodes;
    for (const GString& code : installed)
    {
        GString system = ToSystemLanguageCode(code);
        system.ToLower();
        systemCodes.Append(system);
    }
    // The order of the wishes outweighs the quality of a match. With "enUS" and "deDE" installed,
    // the wishes "de-AT", "en-US" give "deDE": the first matches by its two letters, and the exact
    // match for the second is never looked at.
    for (const GString& wanted : preferred)
    {
        GString lowered(wanted);
        lowered.ToLower();
        const GString wantedStart = FirstTwo(lowered);
        int partial = -1;
        int exact = -1;
        for (int i = 0; i < systemCodes.GetCount(); ++i)
        {
            if (systemCodes[i] == lowered)
            {
                exact = i;
                break;
            }
            // The first language with the same two letters is kept, but the search goes on, since
            // an exact match may still follow.
            if (partial < 0 && FirstTwo(systemCodes[i]) == wantedStart)
                partial = i;
        }
        const int found = exact >= 0 ? exact : partial;
        if (found >= 0)
        {
            out = installed[found];
            return true;
        }
    }
    return false;
}

// True when the language had a table, false when there was none to remove. English cannot be
// removed, as lookups fall back to it; the call then reports true and changes nothing.
bool GStringManager::RemoveLanguage(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (language == state.mEnglishCode)
        return true;
    // The selection moves to English first, so the current table is never one that has left the
    // list.
    if (state.mCurrent != nullptr && language == *state.mCurrent)
        SelectLocked(state, LookUpRecord(state, state.mEnglishCode));
    for (int i = 0; i < state.mRegistered.GetCount(); ++i)
    {
        if (state.mRegistered[i] == language)
        {
            state.mRegistered.Remove(i);
            break;
        }
    }
    for (int i = 0; i < state.mTables.GetCount(); ++i)
    {
        LanguageRecord* record = state.mTables[i];
        if (record->mCode == language)
        {
            state.mTables.Remove(i);
            // Kept rather than deleted, because callers may still hold references to its texts or
            // its code.
            state.mRemoved.Append(record);
            return true;
        }
    }
    return false;
}

// Adds a table of rows compiled into the program. The encoding named by the caller applies to the
// language code as well as to the texts.
void GStringManager::AddBuiltInStrings(const GBuffer& language, const char* encodingName,
                                       const GStringTableEntry* rows, int rowCount, bool hexEncoded)
{
    GEncoding* encoding = GetEncodingByName(GBuffer(encodingName));
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    const GString code(language.GetData(), language.GetLength(), encoding);
    GStringTable* table = GetOrCreateLocked(state, code);
    table->Reserve(rowCount);
    int previous = -1;
    for (int i = 0; i < rowCount; ++i)
    {
        // An ID of -1 means one more than the row before: rows 100, -1, -1, 200 become 100, 101,
        // 102, 200. A first row with -1 gets ID 0.
        const int id = rows[i].mID == -1 ? previous + 1 : rows[i].mID;
        previous = id;
        // A null text is stored as an empty one, so the ID exists and ends the search instead of
        // falling through to English.
        const char* text = rows[i].mText != nullptr ? rows[i].mText : "";
        const int length = static_cast<int>(std::strlen(text));
        GBuffer bytes;
        if (hexEncoded)
        {
            HexDecodeEscapedText(text, length, bytes);
        }
        else
        {
            bytes.Assign(text, length);
            // Only plain texts have their line ends converted; decoded ones keep the bytes that
            // the decoding gave.
            ConvertToPlatformLineEnds(bytes);
        }
        table->Add(id, GString(std::move(bytes), encoding), encoding);
    }
}

// A missing text comes back empty, which looks the same as a stored empty one; the form with an
// output argument tells them apart.
const GString& GStringManager::GetString(int id)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    const GString* text = SearchLocked(state, id);
    return text != nullptr ? *text : state.mEmpty;
}

bool GStringManager::GetString(int id, GString& out)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (const GString* text = SearchLocked(state, id))
    {
        out = *text;
        return true;
    }
    // Cleared on failure, so a text left from an earlier call cannot be taken for the result.
    out.Clear();
    return false;
}

GTable<GString> GStringManager::GetStrings(int firstID)
{
    GTable<GString> texts;
    GetStrings(firstID, texts);
    return texts;
}

// Collects the texts of consecutive IDs up to the first gap. If 100, 101 and 103 exist, starting
// at 100 gives two texts. Each ID goes through the full search order, so one list can mix
// languages.
void GStringManager::GetStrings(int firstID, GTable<GString>& out)
{
    out.RemoveAll();
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    // The counter is wider than an ID, so the loop can end after the highest one instead of
    // overflowing.
    for (long long id = firstID; id <= INT32_MAX; ++id)
    {
        const GString* text = SearchLocked(state, static_cast<int>(id));
        if (text == nullptr)
            break;
        out.Append(*text);
    }
}

// Looks in the named language alone, without falling back to neutral or English. The first request
// for a language may read its files.
bool GStringManager::GetString(const GString& language, int id, GString& out)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (const GString* text = FindText(FindTable(language), id))
    {
        out = *text;
        return true;
    }
    out.Clear();
    return false;
}

const GString& GStringManager::GetString(const GString& language, int id)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    const GString* text = FindText(FindTable(language), id);
    return text != nullptr ? *text : state.mEmpty;
}

// The reference belongs to the record of the language selected now; it does not follow a later
// change of language.
const GString& GStringManager::GetCurrentLanguage()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return state.mCurrent != nullptr ? *state.mCurrent : state.mEmpty;
}

GBuffer GStringManager::GetCurrentLanguageUTF8()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return state.mCurrentUTF8;
}

// Selects the language, loading its files if needed. When it has no table, English is selected
// instead and the result is false, so a current language is set either way.
bool GStringManager::SetCurrentLanguage(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    const GString requested(language); // the argument may be the current code itself
    GStringTable* table = FindTable(requested);
    SelectLocked(state, LookUpRecord(state, table != nullptr ? requested : state.mEnglishCode));
    return table != nullptr;
}

bool GStringManager::DiffersFromCurrentLanguage(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    // With no language selected, any code counts as different.
    return state.mCurrent == nullptr || !(language == *state.mCurrent);
}

GStringManager::LanguageScope::LanguageScope(const GString& language)
{
    // The lock spans reading the old language and setting the new one, so no other thread can
    // change it in between. It is released when the constructor ends, and the new language applies
    // to all threads.
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    mPrevious = GetCurrentLanguage();
    SetCurrentLanguage(language);
}

GStringManager::LanguageScope::~LanguageScope()
{
    // Goes through the normal selection, so if the earlier language has lost its table by now and
    // cannot be loaded, English becomes current.
    SetCurrentLanguage(mPrevious);
}

void GStringManager::SetDumpFilePrefix(const GString& prefix)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    state.mDumpPrefix = prefix;
}

// The presence of this file is what turns the dump on. The path is filled in even when the result
// is false.
bool GStringManager::FindDumpSettingsFile(GPathName& settings)
{
    GPathName folder = GFileSystem::GetSpecialFolder(GSpecialFolder::kApplicationBundle).GetParent();
    // A program inside another bundle: the settings lie beside the outer one.
    const GString text = folder.GetString();
    const int inner = text.Find(GString(".app/"));
    // The first ".app/" marks the outermost bundle. "/A/Outer.app/Contents" has it at index 8, the
    // first 12 characters are "/A/Outer.app", and the parent of that is "/A".
    if (inner >= 0)
        folder = GPathName(text.Mid(0, inner + 4)).GetParent();
    settings = GPathName(folder, GPathName("VelmoraStringFiles.prefs"));
    return GFileSystem::FileExistsNoThrow(settings);
}

// Does nothing unless the settings file exists. The output goes to a new name for each run, under
// "StringFiles" in the folder that the settings give.
void GStringManager::DumpUsedStrings(const GString& name)
{
    GPathName settings;
    if (!FindDumpSettingsFile(settings))
        return;
    // Called while the program shuts down, often from a destructor: no
    // failure of this developer aid may leave it.
    try
    {
        GPrefFileModule module(settings, GUnicodeEncoding::GetInstance());
        const GBuffer section("General");
        const GBuffer key("OutputFolder");
        const GString value = module.Get(section, key);
        GPathName output;
        // Without a setting the folder of the settings file is used and written back, so that the
        // file then shows a value that can be edited.
        if (value.IsEmpty())
        {
            output = settings.GetParent();
            module.Set(section, key, output.GetString());
            // Has its own handler because storing the default is optional: when the settings
            // cannot be written, the dump itself still goes ahead.
            try
            {
                module.Flush();
            }
            catch (const GException&)
            {
            }
        }
        else
        {
            output = GPathName(value);
        }
        output.Append(GPathName("StringFiles"));

        const GDateTime now(true);
        char stamp[64];
        // The process ID at the end keeps two programs that stop within the same minute apart.
        std::snprintf(stamp, sizeof stamp, " UTC_%02d%02d%04d_%02d%02d_%d", now.GetDay(), now.GetMonth(),
                      now.GetYear(), now.GetHour(), now.GetMinute(),
                      GProcessInfo::GetInstance()->GetCurrentProcessID());
        output.Append(GPathName(GString("strings from run ") + name + GString(stamp)));
        WriteAllTables(output);
    }
    catch (const GException&)
    {
    }
}

namespace
{
// A language code names a file here; keep it from naming another folder.
GString FileNamePart(const GString& code)
{
    GString part(code);
    // "a/b" becomes "a_b"; the table header inside the file still carries the unchanged code.
    part.ReplaceChar(0, '/', '_');
    return part;
}

// Writes one string file from entries that share an encoding. The count must be at least 1, since
// the first entry decides the encoding for all.
void WriteRun(const GPathName& folder, const GString& prefix, const GString& code, int number,
              const GStringDumpEntry* entries, int count)
{
    GEncoding* encoding = entries[0].mEncoding;
    GEncoding* const unicode = GUnicodeEncoding::GetInstance();
    GEncoding* writing = encoding;
    // Texts without a known encoding and Shift JIS texts are written as Unicode; the others use
    // their own encoding.
    if (encoding == nullptr || encoding == unicode || encoding == GPlatformEncoding::GetShiftJISEncoding())
        writing = unicode;
    const GPathName path(folder, GPathName(prefix + GString("__StringFile_") + FileNamePart(code) +
                                           GString("_") + GString(number) + GString(".lng")));
    GFileOutStream file(path, true);
    GText2BinStream writer(file, writing, writing == unicode);
    writer.WriteString("StringTable ");
    writer.WriteString(code);
    writer.WriteString(" ");
    if (encoding != nullptr)
        writer.WriteString(GString(encoding->GetName()));
    else
        writer.WriteString("Unknown");
    writer.WriteLineEnd();
    for (int i = 0; i < count; ++i)
    {
        writer.WriteString("\tString\t");
        writer.WriteString(GString(entries[i].mID));
        // The comma directly follows the number, as the string file format has it; the reader's
        // number parsing stops there.
        writer.WriteString(",\t");
        writer.WriteQuotedString(entries[i].mText);
        writer.WriteLineEnd();
    }
    writer.WriteString("EndStringTable");
    writer.WriteLineEnd();
    writer.Flush();
}
} // namespace

// Writes the tables still in use; removed languages are left out. The lock is held throughout, so
// the tables cannot change while they are written.
void GStringManager::WriteAllTables(const GPathName& folder)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    for (LanguageRecord* record : state.mTables)
    {
        GTable<GStringDumpEntry> entries;
        record->mTable->CollectEntries(entries);
        // A table without entries gets no file, and WriteRun could not take its encoding from a
        // first entry.
        if (entries.IsEmpty())
            continue;
        GStringDumpEntry* first = entries.GetData();
        // Sorting brings entries of one encoding together, which the loop below needs to find its
        // runs. The order of encodings follows their addresses, so the file number of an encoding
        // can differ from run to run.
        std::sort(first, first + entries.GetCount());
        int number = 0;
        for (int start = 0; start < entries.GetCount();)
        {
            int end = start + 1;
            // Finds the end of a run. Five entries with encodings A, A, A, B, B give file 0 with
            // the first three and file 1 with the last two; the numbers start again at 0 for the
            // next language.
            while (end < entries.GetCount() && entries[end].mEncoding == entries[start].mEncoding)
                ++end;
            WriteRun(folder, state.mDumpPrefix, record->mCode, number++, first + start, end - start);
            start = end;
        }
    }
}

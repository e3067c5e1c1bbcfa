#include "foundation/prefs/GStringManager.h"

#include "foundation/io/HexEscapedText.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace
{
struct LanguageTable
{
    GString mCode;
    GStringTable* mTable;
};

struct State
{
    // Recursive: loading a language on its first request registers tables.
    std::recursive_mutex mLock;
    GTable<LanguageTable> mTables;
    GTable<GString> mRegistered;
    GTable<GString> mTried;
    GString mCurrent;
    GBuffer mCurrentUTF8;
    GStringTable* mCurrentTable = nullptr;
    GStringTable* mEnglish = nullptr;
    GStringTable* mNeutral = nullptr;
    GString mEnglishCode;
    GString mNeutralCode;
    const GString mEmpty;
};

State& GetState()
{
    // Kept to the end of the process: texts are handed out by reference.
    static State* state = new State;
    return *state;
}

GStringTable* LookUp(State& state, const GString& code)
{
    for (int i = 0; i < state.mTables.GetCount(); ++i)
    {
        if (state.mTables[i].mCode == code)
            return state.mTables[i].mTable;
    }
    return nullptr;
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

GStringTable* GetOrCreateLocked(State& state, const GString& code)
{
    if (GStringTable* table = LookUp(state, code))
        return table;
    auto table = std::make_unique<GStringTable>();
    state.mTables.Append(LanguageTable{code, table.get()});
    if (!(code == state.mNeutralCode) && !Contains(state.mRegistered, code))
        state.mRegistered.Append(code);
    return table.release();
}

void SelectLocked(State& state, const GString& code, GStringTable* table)
{
    state.mCurrent = code;
    state.mCurrentUTF8 = code.GetBytes(GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
    state.mCurrentTable = table;
}

const GString* FindText(const GStringTable* table, int id)
{
    return table != nullptr ? table->Find(id) : nullptr;
}

// "Neutral", then the current language, then "enUS".
const GString* SearchLocked(State& state, int id)
{
    if (const GString* text = FindText(state.mNeutral, id))
        return text;
    if (const GString* text = FindText(state.mCurrentTable, id))
        return text;
    return FindText(state.mEnglish, id);
}
} // namespace

void GStringManager::Initialize()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    state.mEnglishCode = GString("enUS");
    state.mNeutralCode = GString("Neutral");
    state.mEnglish = GetOrCreateLocked(state, state.mEnglishCode);
    state.mNeutral = GetOrCreateLocked(state, state.mNeutralCode);
    SelectLocked(state, state.mEnglishCode, state.mEnglish);
}

void GStringManager::Terminate()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    for (int i = 0; i < state.mTables.GetCount(); ++i)
        delete state.mTables[i].mTable;
    state.mTables.RemoveAll();
    state.mRegistered.RemoveAll();
    state.mTried.RemoveAll();
    state.mCurrent.Clear();
    state.mCurrentUTF8 = GBuffer();
    state.mCurrentTable = nullptr;
    state.mEnglish = nullptr;
    state.mNeutral = nullptr;
    state.mEnglishCode.Clear();
    state.mNeutralCode.Clear();
}

GStringTable* GStringManager::GetOrCreateTable(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return GetOrCreateLocked(state, language);
}

GStringTable* GStringManager::FindTable(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    if (GStringTable* table = LookUp(state, language))
        return table;
    if (Contains(state.mTried, language))
        return nullptr;
    state.mTried.Append(language);
    LoadLanguageFiles(language);
    return LookUp(state, language);
}

int GStringManager::LoadLanguageFiles(const GString& /*language*/)
{
    return 0;
}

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
        const int id = rows[i].mID == -1 ? previous + 1 : rows[i].mID;
        previous = id;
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
            ConvertToPlatformLineEnds(bytes);
        }
        table->Add(id, GString(std::move(bytes), encoding), encoding);
    }
}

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
    out.Clear();
    return false;
}

GTable<GString> GStringManager::GetStrings(int firstID)
{
    GTable<GString> texts;
    GetStrings(firstID, texts);
    return texts;
}

void GStringManager::GetStrings(int firstID, GTable<GString>& out)
{
    out.RemoveAll();
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    for (long long id = firstID; id <= INT32_MAX; ++id)
    {
        const GString* text = SearchLocked(state, static_cast<int>(id));
        if (text == nullptr)
            break;
        out.Append(*text);
    }
}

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

const GString& GStringManager::GetCurrentLanguage()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return state.mCurrent;
}

GBuffer GStringManager::GetCurrentLanguageUTF8()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return state.mCurrentUTF8;
}

bool GStringManager::SetCurrentLanguage(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    const GString requested(language); // the argument may be the current code itself
    GStringTable* table = FindTable(requested);
    if (table != nullptr)
        SelectLocked(state, requested, table);
    else
        SelectLocked(state, state.mEnglishCode, LookUp(state, state.mEnglishCode));
    return table != nullptr;
}

bool GStringManager::DiffersFromCurrentLanguage(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    return !(language == state.mCurrent);
}

GStringManager::LanguageScope::LanguageScope(const GString& language)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.mLock);
    mPrevious = state.mCurrent;
    SetCurrentLanguage(language);
}

GStringManager::LanguageScope::~LanguageScope()
{
    SetCurrentLanguage(mPrevious);
}

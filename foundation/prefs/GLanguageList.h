#pragma once

// Which language each string file holds and how that language is named, so
// that the installed languages can be offered without reading every string
// file on every start. The records can be kept in a cache file of dictionary
// blocks, written when the list is destroyed.
//
// The list shares the string manager's lock: it reads string files into the
// manager's tables.

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GLanguageInfo.h"
#include "foundation/text/GString.h"

class GLanguageList
{
public:
    // Name scripts.
    enum
    {
        kRomanScript = 0,
        kJapaneseScript = 1
    };

    // The installed list, or null.
    static GLanguageList* GetInstance();
    // Deletes the installed list (which writes its cache) and installs the
    // given one, which may be null.
    static void SetInstance(GLanguageList* list);

    // No cache file, no records; Japanese-script names when the user's first
    // preferred language is Japanese, else Roman-script names.
    GLanguageList();
    // Writes the cache; a failure leaves the old cache file.
    ~GLanguageList();
    GLanguageList(const GLanguageList&) = delete;
    GLanguageList& operator=(const GLanguageList&) = delete;

    // Sets the cache file and reads it.
    void SetCacheFile(const GPathName& path);
    // Appends a record for every complete block of the cache file; nothing
    // happens when the file is missing, locked or in use.
    void ReadCache();
    // Rewrites the cache file whole (a crash leaves the old or the new one).
    void WriteCache();

    // The record of a string file; a file not known yet is read (its texts
    // go to the string manager) and gets a record.
    const GLanguageInfo& GetInfoForFile(const GPathName& path);
    const GLanguageInfo* FindByLanguageID(const GString& languageID) const;
    // By the name in the selected script; null for another script value.
    const GLanguageInfo* FindByName(const GString& name) const;

    // The first record's name, else the language's own string 921032 or
    // 921033; the shared empty text when there is none.
    const GString& GetRomanScriptName(const GString& languageID) const;
    const GString& GetJapaneseScriptName(const GString& languageID) const;
    // The name in the selected script; empty for another script value.
    void GetLanguageName(const GString& languageID, GString& out) const;
    // The code of the first record with that name in the selected script;
    // "enUS" for the built-in English name; else empty.
    void FindLanguageIDByName(const GString& name, GString& out) const;

    void SetNameScript(int script) { mNameScript = script; }
    int GetNameScript() const { return mNameScript; }
    const GPathName& GetCacheFile() const { return mCacheFile; }
    int GetCount() const;

private:
    const GString& NameOf(const GLanguageInfo& info) const;

    GPathName mCacheFile;
    GTable<GLanguageInfo> mRecords;
    int mNameScript;
};

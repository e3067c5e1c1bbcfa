#pragma once

// The process-wide store of localised texts: one string table per language
// code, lookups by numeric string ID with a fixed fallback order, the current
// language, and the built-in message tables that every subsystem compiles in.
//
// Worker threads resolve messages while the main thread may register tables
// and a language's string files load on its first request, so every
// operation, loading included, runs under one process-wide lock. Texts and
// codes handed out by reference stay valid until Terminate, even when a later
// file replaces a text or a language is removed.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GStringTable.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/text/GString.h"

class GStringManager
{
public:
    // Creates the "enUS" and "Neutral" tables and makes "enUS" current.
    static void Initialize();
    // Deletes every table and forgets the languages and the current language.
    static void Terminate();

    // The language's table, created empty (and registered) when there is none.
    static GStringTable* GetOrCreateTable(const GString& language);
    // The language's table or null; a language is loaded on its first request.
    static GStringTable* FindTable(const GString& language);

    // Registers a built-in table: each row's text is taken in the named
    // encoding (hex-decoded first when hexEncoded) and added unless the
    // table already has the ID.
    static void AddBuiltInStrings(const GBuffer& language, const char* encodingName,
                                  const GStringTableEntry* rows, int rowCount, bool hexEncoded);

    // "Neutral", then the current language, then "enUS"; the shared empty
    // text when none has the ID.
    static const GString& GetString(int id);
    static bool GetString(int id, GString& out);
    // The texts of first ID, first ID + 1, ... up to the first absent ID.
    static GTable<GString> GetStrings(int firstID);
    static void GetStrings(int firstID, GTable<GString>& out);
    // That language's table only, no fallback.
    static bool GetString(const GString& language, int id, GString& out);
    static const GString& GetString(const GString& language, int id);

    static const GString& GetCurrentLanguage();
    static GBuffer GetCurrentLanguageUTF8();
    // Selects the language when it has a table, otherwise "enUS"; returns
    // whether the requested language had one.
    static bool SetCurrentLanguage(const GString& language);
    static bool DiffersFromCurrentLanguage(const GString& language);

    // Removes a language's table ("enUS" is never removed); true when it had
    // one. The current language falls back to "enUS".
    static bool RemoveLanguage(const GString& language);

    // The registered languages in their order, then the string folder's
    // installed languages not yet among them; computed on the first call.
    static const GTable<GString>& GetLanguages();
    static int GetLanguageCount();
    // The available code that serves the user's preferred languages best
    // (same first two letters); "enUS" when none does.
    static void ChooseSystemLanguage(const GTable<GString>& available, GString& out);
    // The installed language (with "enUS") that best matches a list of
    // system language codes such as "de-DE" or "zh-Hans": an exact match of
    // a code wins over one of its first two letters; earlier codes win.
    // False, out unchanged, when none matches.
    static bool MatchPreferredLanguage(const GTable<GString>& preferred, GString& out);
    // "zhCN" gives "zh-Hans", "zhTW" "zh-Hant", "jaJA" "ja-JP"; other codes
    // get a "-" after their second character ("deDE" gives "de-DE").
    static GString ToSystemLanguageCode(const GString& code);

    // Remembers the string folder; its files are read one language at a
    // time when a language is first asked for.
    static void SetStringFolder(const GPathName& folder, const GString& prefix, int lowestVersion,
                                int highestVersion, int versionDigits);
    // With a file named "zq..." in the folder, reads every string file of
    // the prefix and of "ZQ" now and remembers no folder; otherwise as
    // SetStringFolder.
    static void LoadStringFolder(const GPathName& folder, const GString& prefix, int lowestVersion,
                                 int highestVersion, int versionDigits);
    // Marks the folder as not set; languages first asked for later still
    // load from the remembered folder.
    static void ClearStringFolder();
    static bool GetStringFolder(GPathName& folder, GString& prefix, int& lowestVersion, int& highestVersion,
                                int& versionDigits);

    // Whether a file belongs to a string folder: extension "lng" in any
    // case; the upper-cased name begins with the prefix (taken as it is),
    // holds the upper-cased language code (an empty code matches all), and
    // the version-digits characters after the prefix give a version in the
    // range.
    static bool MatchesStringFile(const GPathName& path, const GString& prefix, int lowestVersion,
                                  int highestVersion, int versionDigits, const GString& language);
    // Reads the folder's matching files (not its subfolders) into the
    // tables; a file that was read already is not read again. Returns the
    // number of files read; 0 when the folder is empty or missing.
    static int LoadMatchingFiles(const GPathName& folder, const GString& prefix, int lowestVersion,
                                 int highestVersion, int versionDigits, const GString& language);

    // How many languages are remembered as tried without a table. Bounded:
    // codes asked for by peers must not grow the manager without end.
    static int GetTriedLanguageCount();

    // The text put in front of "__StringFile_" in the names of dumped files.
    static void SetDumpFilePrefix(const GString& prefix);
    // A developer aid: when "VelmoraStringFiles.prefs" lies beside the
    // program, writes every table as string files into a new folder named
    // after the run (name, UTC date and time, process ID) below the folder
    // that the settings file names. Otherwise does nothing. Failures of its
    // own file work end the dump quietly.
    static void DumpUsedStrings(const GString& name);
    // Where the dump settings file must lie, and whether it is there.
    static bool FindDumpSettingsFile(GPathName& settings);
    // Every language's texts as string files in the folder, one file per
    // language and encoding.
    static void WriteAllTables(const GPathName& folder);

    // Runs fn while holding the manager's lock (the language list reads
    // string files under it).
    template <class Fn> static auto WithLock(Fn&& fn) -> decltype(fn())
    {
        LockGuard guard;
        return fn();
    }

    // Selects a language for the life of the object, then the previous one.
    class LanguageScope
    {
    public:
        explicit LanguageScope(const GString& language);
        ~LanguageScope();
        LanguageScope(const LanguageScope&) = delete;
        LanguageScope& operator=(const LanguageScope&) = delete;

    private:
        GString mPrevious;
    };

private:
    class LockGuard
    {
    public:
        LockGuard();
        ~LockGuard();
        LockGuard(const LockGuard&) = delete;
        LockGuard& operator=(const LockGuard&) = delete;
    };

    // Reads the string files of a language from the remembered string
    // folder (returns the number read).
    static int LoadLanguageFiles(const GString& language);
};

#pragma once

// The process-wide store of localised texts: one string table per language
// code, lookups by numeric string ID with a fixed fallback order, the current
// language, and the built-in message tables that every subsystem compiles in.
//
// Worker threads resolve messages while the main thread may register tables,
// so every operation runs under one process-wide lock. Texts handed out by
// reference stay valid until Terminate.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/prefs/GStringTable.h"
#include "foundation/prefs/GStringTableEntry.h"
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
    // Reads the string files of a language from the string folder. Loading
    // string files on demand comes with the string-file reader; until then no
    // string folder is known and no file is read (returns the number read).
    static int LoadLanguageFiles(const GString& language);
};

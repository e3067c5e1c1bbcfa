#pragma once

// Where the lower layers find their localised texts. The string manager sits
// above them (it reads string files), so it installs itself here when it is
// first used; until then there are no texts and nothing to register into.

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/text/GString.h"

class GStringSource
{
public:
    virtual ~GStringSource();

    // "Neutral", then the current language, then "enUS"; the text stays
    // valid as long as the source keeps its tables.
    virtual const GString& FindString(int id) = 0;
    // That language's table only, no fallback.
    virtual bool FindString(const GString& language, int id, GString& out) = 0;
    // A copy of the current language's code in UTF-8.
    virtual GBuffer CopyCurrentLanguageUTF8() = 0;
    virtual void AddTable(const GBuffer& language, const char* encodingName, const GStringTableEntry* rows,
                          int rowCount, bool hexEncoded) = 0;

    static GStringSource* GetInstance();
    static void SetInstance(GStringSource* source);

    // Through the installed source: an empty text, false or nothing without
    // one.
    static const GString& GetString(int id);
    static bool GetString(const GString& language, int id, GString& out);
    static GString GetString(const GString& language, int id);
    static GBuffer GetCurrentLanguageUTF8();
    static void AddBuiltInStrings(const GBuffer& language, const char* encodingName,
                                  const GStringTableEntry* rows, int rowCount, bool hexEncoded);
};

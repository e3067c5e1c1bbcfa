#pragma once

// One string file's language: the file, the code of its last table and the
// language's display names (string IDs 921032 and 921033 of that language).

#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GLanguageInfo
{
public:
    GLanguageInfo(const GPathName& path, const GString& languageID, const GString& nameRoman,
                  const GString& nameJapanese)
        : mPath(path), mLanguageID(languageID), mNameRoman(nameRoman), mNameJapanese(nameJapanese)
    {
    }

    const GPathName& GetPath() const { return mPath; }
    const GString& GetLanguageID() const { return mLanguageID; }
    const GString& GetNameRomanRef() const { return mNameRoman; }
    const GString& GetNameJapaneseRef() const { return mNameJapanese; }

private:
    GPathName mPath;
    GString mLanguageID;
    GString mNameRoman;
    GString mNameJapanese;
};

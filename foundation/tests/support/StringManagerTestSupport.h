#pragma once

// For the tests of the string manager and of what loads string files into
// it: the manager started over, and string files written into a scratch
// folder.

#include <fstream>
#include <string>

#include "foundation/errors/GStringTableEntry.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GStringManager.h"
#include "support/ScratchFolder.h"

namespace string_manager_test
{

// A fresh manager with no tables but its empty English and neutral ones.
inline void RestartStringManager()
{
    GStringManager::Terminate();
    GStringManager::Initialize();
}

// A fresh manager with the foundation's English language names; with a fresh
// language list when asked, else with none.
inline void RestartWithLanguageNames(bool withLanguageList)
{
    GLanguageList::SetInstance(nullptr);
    RestartStringManager();
    if (withLanguageList)
        GLanguageList::SetInstance(new GLanguageList);
    static const GStringTableEntry kNames[] = {{921032, "English"}, {921033, "English"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kNames, 2, false);
}

// Writes the bytes as the folder's file of that name; its path.
inline GPathName WriteInto(const ScratchFolder& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return GPathName(GString::FromUTF8((folder / name).c_str()));
}

} // namespace string_manager_test

#pragma once

// The items of one folder with their facts (links followed), each read
// relative to the open folder: one status call per item, two for a link, and
// no path looked up from the root again. "." and ".." are not listed, and
// each name once; an item that cannot be examined (gone meanwhile, no
// access) is left out.

#include "server/digest/GCVCFileFacts.h"

#include <string>
#include <vector>

struct PresetFolderItem
{
    std::string mName; // native bytes
    GCVCFileFacts mFacts;
};

// False when the folder cannot be listed.
bool ListPresetFolder(const std::string& nativeFolder, std::vector<PresetFolderItem>& outItems);

#include "server/presets/PresetFolderListing.h"

#include <dirent.h>

#include <cstring>
#include <memory>

bool ListPresetFolder(const std::string& nativeFolder, std::vector<PresetFolderItem>& outItems)
{
    outItems.clear();
    if (nativeFolder.empty() || nativeFolder.find('\0') != std::string::npos)
        return false;
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(nativeFolder.c_str()), ::closedir);
    if (stream == nullptr)
        return false;
    const int folder = ::dirfd(stream.get());
    while (const dirent* entry = ::readdir(stream.get()))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        PresetFolderItem item;
        if (!GCVCFileFacts::ReadInFolder(folder, entry->d_name, item.mFacts))
            continue;
        item.mName = entry->d_name;
        outItems.push_back(std::move(item));
    }
    return true;
}

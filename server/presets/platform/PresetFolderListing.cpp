/*
 * Fills the caller's vector with one item for each folder entry whose facts could be read, then
 * drops repeated names. The directory stream stays open for the whole loop, since the facts are
 * looked up through its descriptor and the bare entry name.
 */
#include "server/presets/PresetFolderListing.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// A folder changed while it is read may list a name twice: the first stays.
void RemoveRepeatedNames(std::vector<PresetFolderItem>& items)
{
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable: of equal names, the one listed first comes first.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].mName < items[b].mName; });
    std::vector<bool> repeated(items.size(), false);
    bool any = false;
    // Names b, a, b sort to positions 1, 0, 2; position 2 equals its neighbour 0 and is marked.
    for (size_t i = 1; i < order.size(); ++i)
    {
        if (items[order[i]].mName == items[order[i - 1]].mName)
        {
            repeated[order[i]] = true;
            any = true;
        }
    }
    if (!any)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!repeated[i])
            items[kept++] = std::move(items[i]);
    items.resize(kept);
}
} // namespace

bool ListPresetFolder(const std::string& nativeFolder, std::vector<PresetFolderItem>& outItems)
{
    outItems.clear();
    // c_str() ends at the first null character, so a longer name would open a different folder.
    if (nativeFolder.empty() || nativeFolder.find('\0') != std::string::npos)
        return false;
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(nativeFolder.c_str()), ::closedir);
    if (stream == nullptr)
        return false;
    // The descriptor belongs to the stream and is closed with it.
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
    RemoveRepeatedNames(outItems);
    return true;
}

#include "server/clients/GCVTServedFile.h"

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "foundation/io/GOutStream.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/core/GLngException.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/presets/PresetFolderContainment.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>

namespace
{
// Read in pieces of this size: only the answer holds the whole file.
constexpr size_t kReadPiece = 64 * 1024;

std::atomic<long long> gServedFileLimit{kDefaultServedFileLimit};

// The path below the folder (empty: the folder itself), when the path names
// the folder or lies beneath it; both are native bytes.
bool Below(const std::string& path, std::string folder, std::string& outRelative)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder[0] != '/')
        return false;
    if (folder == "/")
    {
        outRelative = path.substr(1);
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    if (path.size() == folder.size())
    {
        outRelative.clear();
        return true;
    }
    if (path[folder.size()] != '/')
        return false;
    outRelative = path.substr(folder.size() + 1);
    return true;
}

[[noreturn]] void RaiseNotExported(const GString& relativeText)
{
    throw GLngException(kMsgNoGroupExportsFile, relativeText);
}

// The result of an open that did not give a file, as the answer's error.
[[noreturn]] void RaiseRefusal(PresetOpenResult result, const GPathName& path, const GString& relativeText)
{
    if (result == PresetOpenResult::kOutside)
        RaiseNotExported(relativeText);
    GExceptionContextScope scope(path);
    // A FIFO or a device is no file to hand out.
    throw GSimpleException(GMessageID::kNotFound);
}

// Tries the folder by the path it was given, then by where it leads.
PresetOpenResult OpenBelow(const std::string& path, const std::string& folder, PresetFolderFile& out)
{
    std::string relative;
    if (Below(path, folder, relative))
        return out.Open(folder, relative);
    std::string resolved;
    if (ResolvePresetNativePath(folder, resolved) && Below(path, resolved, relative))
        return out.Open(folder, relative);
    return PresetOpenResult::kOutside;
}

// Opens the requested file beneath the first preset folder of any group that
// holds it.
void OpenRequested(GCVTSettingsManager& settings, const GCVCPresetFile& file, PresetFolderFile& out)
{
    const std::string path = file.mPath.GetNativeBytes();
    if (path.empty() || path[0] != '/')
        RaiseNotExported(file.mRelativePath.GetString());
    PresetOpenResult found = PresetOpenResult::kOutside;
    GTable<GString> ids;
    settings.GetGroupIds(ids);
    for (const GString& id : ids)
    {
        GCVTGroupInfo group{GString()};
        try
        {
            settings.GetGroupInfo(id, group);
        }
        catch (const GException& error)
        {
            GDump::gDump << GDump::TimeStamp << " ReadDistributedFile: " << error << std::endl;
            continue;
        }
        for (const GString& text : group.GetDatabasePaths())
        {
            const PresetOpenResult result = OpenBelow(path, GPathName(text).GetNativeBytes(), out);
            if (result == PresetOpenResult::kOpened)
                return;
            // A file missing inside a folder is reported missing, not refused.
            if (result != PresetOpenResult::kOutside)
                found = result;
        }
    }
    RaiseRefusal(found, file.mPath, file.mRelativePath.GetString());
}

void CheckSize(long long size)
{
    if (size > GetServedFileLimit())
        throw GSimpleException(GMessageID::kFileTooLarge);
}

// Hands the file's bytes to the sink piece by piece, at most the bound: a
// file that grows while it is read is cut off with the error, not followed.
template <class Sink> void ReadBounded(PresetFolderFile& file, Sink sink)
{
    CheckSize(file.GetSize());
    const std::unique_ptr<char[]> piece(new char[kReadPiece]);
    long long total = 0;
    for (;;)
    {
        const size_t got = file.Read(piece.get(), kReadPiece);
        if (got == 0)
            return;
        total += static_cast<long long>(got);
        CheckSize(total);
        sink(piece.get(), got);
    }
}

// The preset folder of a collected file: its full path without the relative
// one.
bool FolderOf(const std::string& path, const std::string& relative, std::string& outFolder)
{
    if (relative.empty() || path.size() <= relative.size() + 1 ||
        path.compare(path.size() - relative.size(), relative.size(), relative) != 0 ||
        path[path.size() - relative.size() - 1] != '/')
        return false;
    const size_t length = path.size() - relative.size() - 1;
    outFolder.assign(length == 0 ? std::string_view("/") : std::string_view(path).substr(0, length));
    return true;
}

void AppendHex(const char* data, size_t length, std::string& out)
{
    static const char kDigits[] = "0123456789abcdef";
    const size_t start = out.size();
    out.resize(start + 2 * length);
    char* to = out.data() + start;
    for (size_t i = 0; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(data[i]);
        *to++ = kDigits[byte >> 4];
        *to++ = kDigits[byte & 0x0F];
    }
}
} // namespace

long long GetServedFileLimit()
{
    return gServedFileLimit.load(std::memory_order_relaxed);
}

void SetServedFileLimit(long long bytes)
{
    if (bytes <= 0)
        bytes = kDefaultServedFileLimit;
    gServedFileLimit.store(std::min(bytes, kHighestServedFileLimit), std::memory_order_relaxed);
}

void ReadDistributedFile(GCVTSettingsManager& settings, const GCVCPresetFile& file, GOutStream& stream)
{
    PresetFolderFile opened;
    OpenRequested(settings, file, opened);
    GExceptionContextScope scope(file.mPath);
    ReadBounded(opened, [&](const char* data, size_t length)
                { stream.Write(GBuffer(data, static_cast<int>(length))); });
}

void ReadDistributedFileHex(GCVTSettingsManager& settings, const GCVCPresetFile& file, std::string& outHex)
{
    PresetFolderFile opened;
    OpenRequested(settings, file, opened);
    GExceptionContextScope scope(file.mPath);
    std::string hex;
    hex.reserve(2 * static_cast<size_t>(std::min(opened.GetSize(), GetServedFileLimit())) + 1);
    ReadBounded(opened, [&](const char* data, size_t length) { AppendHex(data, length, hex); });
    hex += '>';
    outHex = std::move(hex);
}

void ReadPresetFolderFile(const GPathName& path, const std::string& nativeFolder, const std::string& relative,
                          const GString& relativeText, GBuffer& outContents)
{
    PresetFolderFile opened;
    const PresetOpenResult result = opened.Open(nativeFolder, relative);
    if (result != PresetOpenResult::kOpened)
        RaiseRefusal(result, path, relativeText);
    GExceptionContextScope scope(path);
    GBuffer contents;
    contents.Reserve(static_cast<int>(std::min(opened.GetSize(), GetServedFileLimit())) + 1);
    ReadBounded(opened,
                [&](const char* data, size_t length) { contents.Append(data, static_cast<int>(length)); });
    outContents = std::move(contents);
}

void ReadCollectedPresetFile(const GPathName& path, const GPathName& relative, GBuffer& outContents)
{
    const std::string native = path.GetNativeBytes();
    const std::string relativeNative = relative.GetNativeBytes();
    std::string folder;
    if (!FolderOf(native, relativeNative, folder))
    {
        GExceptionContextScope scope(path);
        throw GSimpleException(GMessageID::kNotFound);
    }
    ReadPresetFolderFile(path, folder, relativeNative, relative.GetString(), outContents);
}

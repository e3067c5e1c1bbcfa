#include "server/clients/GCVTPushDifference.h"

#include "foundation/files/GFileInStream.h"
#include "foundation/io/StreamUtilities.h"

namespace
{
const GPathName& PathOf(const GCVCFileInformation& file)
{
    return file.mPath;
}
const GPathName& PathOf(const GCVCPresetFile& file)
{
    return file.mRelativePath;
}

void AddFile(GCVTPush& push, const GPathName& path, const GPathName& contents)
{
    GCVCFileUpdateInfo entry;
    entry.mPath = path;
    entry.mDelete = false;
    entry.mAttachmentIndex = push.mAttachmentPaths.GetCount();
    push.mUpdate.mFiles.Append(entry);
    push.mAttachmentPaths.Append(contents);
}

template <class TOld>
void Compute(const GTable<TOld>& oldList, GTable<GCVCPresetFile> newList, int32_t code, bool restricted,
             GCVTPush& push, bool keepOldPath)
{
    push.mUpdate = GCVCUpdateData();
    push.mUpdate.mFileType = code;
    push.mUpdate.mRestricted = restricted;
    push.mAttachmentPaths.RemoveAll();
    for (const TOld& old : oldList)
    {
        int found = -1;
        // Paths compare exactly, as the file system does.
        for (int i = 0; i < newList.GetCount() && found < 0; ++i)
            if (newList[i].mRelativePath == PathOf(old))
                found = i;
        if (found < 0)
        {
            GCVCFileUpdateInfo entry;
            entry.mPath = PathOf(old);
            entry.mDelete = true;
            entry.mAttachmentIndex = -1;
            push.mUpdate.mFiles.Append(entry);
            continue;
        }
        const GCVCPresetFile& now = newList[found];
        if (!(now.mDigest == old.mDigest))
            AddFile(push, keepOldPath ? PathOf(old) : now.mRelativePath, now.mPath);
        newList.Remove(found);
    }
    for (const GCVCPresetFile& added : newList)
        AddFile(push, added.mRelativePath, added.mPath);
}
} // namespace

void GCVTPush::ReadAttachments(GTable<GBuffer>& outContents) const
{
    outContents.RemoveAll();
    for (const GPathName& path : mAttachmentPaths)
    {
        GFileInStream in(path, GFileInStream::kWholeFile);
        GBuffer contents;
        ReadWholeStream(in, contents);
        outContents.Append(std::move(contents));
    }
}

void ComputePush(const GTable<GCVCFileInformation>& held, const GTable<GCVCPresetFile>& wanted, int32_t code,
                 bool restricted, GCVTPush& outPush)
{
    Compute(held, wanted, code, restricted, outPush, true);
}

void ComputePush(const GTable<GCVCPresetFile>& before, const GTable<GCVCPresetFile>& after, int32_t code,
                 bool restricted, GCVTPush& outPush)
{
    Compute(before, after, code, restricted, outPush, false);
}

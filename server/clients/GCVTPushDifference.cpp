/*
 * Compares an old and a new list of preset files and writes the difference into a GCVTPush, whose
 * attachments ReadAttachments later loads. Both ComputePush forms run the same template and differ
 * in the type of the old list and in whose path a changed file carries.
 */
#include "server/clients/GCVTPushDifference.h"

#include "server/clients/GCVTServedFile.h"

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

void AddFile(GCVTPush& push, const GPathName& path, const GCVCPresetFile& contents)
{
    GCVCFileUpdateInfo entry;
    entry.mPath = path;
    entry.mDelete = false;
    // The count before the appends below is the position this file gets in both attachment lists,
    // so the three tables have to grow together.
    entry.mAttachmentIndex = push.mAttachmentPaths.GetCount();
    push.mUpdate.mFiles.Append(entry);
    push.mAttachmentPaths.Append(contents.mPath);
    push.mAttachmentRelativePaths.Append(contents.mRelativePath);
}

// Takes newList by value because matched files are removed from it, leaving the additions. With A
// and B before, and a changed B and C after, the entries are: A deleted with index -1, B with
// attachment 0, C with attachment 1.
template <class TOld>
void Compute(const GTable<TOld>& oldList, GTable<GCVCPresetFile> newList, int32_t code, bool restricted,
             GCVTPush& push, bool keepOldPath)
{
    push.mUpdate = GCVCUpdateData();
    push.mUpdate.mFileType = code;
    push.mUpdate.mRestricted = restricted;
    push.mAttachmentPaths.RemoveAll();
    push.mAttachmentRelativePaths.RemoveAll();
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
            AddFile(push, keepOldPath ? PathOf(old) : now.mRelativePath, now);
        // Comes last in the round, as now refers into newList.
        newList.Remove(found);
    }
    for (const GCVCPresetFile& added : newList)
        AddFile(push, added.mRelativePath, added);
}
} // namespace

void GCVTPush::ReadAttachments(GTable<GBuffer>& outContents) const
{
    outContents.RemoveAll();
    // Filled aside, so that a file that raises midway leaves outContents empty rather than partly
    // filled.
    GTable<GBuffer> read;
    for (int i = 0; i < mAttachmentPaths.GetCount(); ++i)
    {
        const GPathName& relative =
            i < mAttachmentRelativePaths.GetCount() ? mAttachmentRelativePaths[i] : GPathName();
        GBuffer contents;
        ReadCollectedPresetFile(mAttachmentPaths[i], relative, contents);
        read.Append(std::move(contents));
    }
    outContents = std::move(read);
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

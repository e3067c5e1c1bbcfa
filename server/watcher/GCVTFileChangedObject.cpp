#include "server/watcher/GCVTFileChangedObject.h"

#include "foundation/files/GFileInStream.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/watcher/GCVTPushPlanning.h"

namespace
{
// Read in blocks of this size.
constexpr int kReadBlock = 64 * 1024;
} // namespace

GCVTFileChangedObject::GCVTFileChangedObject(const GString& user, Deliver deliver)
    : mUser(user), mDeliver(std::move(deliver))
{
}

GCVTFileChangedObject::~GCVTFileChangedObject() = default;

GCVCFileTypeUpdate& GCVTFileChangedObject::GetFileTypeUpdate(int32_t fileType)
{
    GCVCFileTypeUpdate& entry = mUpdates[fileType];
    entry.mFileType = fileType;
    return entry;
}

bool GCVTFileChangedObject::HasUpdates() const
{
    return HasFiles(mUpdates);
}

bool GCVTFileChangedObject::ReadAttachments(const GCVCFileTypeUpdate& update,
                                            std::vector<GBuffer>& outContents)
{
    outContents.clear();
    for (const GPathName& path : update.mAttachments)
    {
        try
        {
            // Bounded like every whole-file read: a push is held in memory.
            GFileInStream in(path, GFileInStream::kWholeFile);
            GBuffer content;
            GBuffer block;
            while (in.Read(block, kReadBlock) > 0)
                content.Append(block.GetData(), block.GetLength());
            outContents.push_back(std::move(content));
        }
        catch (...)
        {
            GDump::gDump << GDump::TimeStamp << " GCVTFileChangedObject - cannot read " << path.GetString()
                         << ", update of file type " << update.mFileType << " not sent" << std::endl;
            outContents.clear();
            return false;
        }
    }
    return true;
}

void GCVTFileChangedObject::Run()
{
    for (const auto& [type, update] : mUpdates)
    {
        if (update.mFiles.empty())
            continue;
        // One unreadable file keeps back its kind's update only.
        std::vector<GBuffer> contents;
        if (!ReadAttachments(update, contents))
            continue;
        if (mDeliver)
            mDeliver(mUser, update, contents);
    }
}

/*
 * Keeps a partial download in a folder as a data file plus an info file that holds the key and the
 * expected length. The constructor looks for an earlier attempt with the same key, PrepareRequest
 * decides between continuing, starting over and being done, StartTransfer checks the answer's
 * headers, WriteData appends, and Finish copies the data to the target. The calls must come in
 * that order. The info file is what makes an attempt resumable: the destructor keeps the data file
 * only while the info file exists.
 */
#include "network/http/GNIPWorksHTTPResumer.h"

#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileOutStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/text/GString.h"

#include <climits>
#include <strings.h>

namespace
{
constexpr const char* kDataTemplate = "HTTPDownload_";
constexpr const char* kInfoExtension = "txt";
// An info file is two short lines; anything longer is not one of ours.
constexpr int kMaxInfoBytes = 64 * 1024;
constexpr int kReportFiles = 1;
constexpr int kDescendNothing = 0;

// Walks the whole table because header names ignore case, which an exact key lookup would not. The
// returned pointer leads into the table and holds only while the table is alive and unchanged.
const GBuffer* FindHeader(const GHashTable<GBuffer, GBuffer>& headers, const char* name)
{
    for (const auto& bucket : headers)
    {
        const GBuffer& key = bucket.GetKey();
        if (strcasecmp(key.GetCString(), name) == 0)
            return &bucket.GetValue();
    }
    return nullptr;
}

// Appends to the full data path, so the constructor gets the data file's name back by removing the
// extension.
GPathName WithInfoExtension(const GPathName& data)
{
    return GPathName(GString(data.GetString() + GString(".") + GString(kInfoExtension)));
}

// A missing file counts as 0 bytes, so an attempt whose data file is gone continues from byte 0.
long long FileSize(const GPathName& path)
{
    if (!GFileSystem::FileExistsNoThrow(path))
        return 0;
    GFileInStream in(path);
    return in.GetSize();
}
} // namespace

// Reads each small "txt" file in the folder and compares its first line with the key. The search
// stops at the first match that also has a length line.
GNIPWorksHTTPResumer::GNIPWorksHTTPResumer(const GPathName& folder, const GBuffer& key)
    : mFolder(folder), mKey(key)
{
    for (GFileSystemIterator it(folder, kReportFiles, kDescendNothing); it != GFileSystemIterator::GetEnd();
         ++it)
    {
        const GPathName& info = *it.GetCurrent();
        if (info.GetExtension() != GString(kInfoExtension))
            continue;
        GBuffer bytes;
        try
        {
            GFileInStream in(info);
            if (in.GetSize() > kMaxInfoBytes)
                continue;
            in.Read(bytes, kMaxInfoBytes);
        }
        catch (...)
        {
            continue; // an unreadable file is no earlier attempt
        }
        GBuffer first;
        GBuffer second;
        bool hasSecond = false;
        if (!ReadInfoLines(bytes, first, second, hasSecond) || !(first == mKey))
            continue;
        mDataPath = GPathName(folder, GPathName(info.GetNameWithoutExtension()));
        mInfoPath = info;
        // A match without a second line has no length to check against, so the search goes on. If
        // nothing better turns up, CreateDataFile clears the two paths set here.
        if (hasSecond)
        {
            mExpectedLength = ReadLength(second);
            mResuming = true;
            break;
        }
    }
    if (!mResuming)
        CreateDataFile();
}

GNIPWorksHTTPResumer::~GNIPWorksHTTPResumer()
{
    CloseOutput();
    try
    {
        // StartTransfer sets mInfoPath even when it writes no info file, so the file itself is
        // tested. Without it the data could never be matched to a key again and is deleted.
        if (!mInfoPath.IsEmpty() && GFileSystem::FileExistsNoThrow(mInfoPath))
            return; // kept for a later attempt
        if (!mDataPath.IsEmpty())
            GFileSystem::DeleteFileNoThrow(mDataPath);
    }
    catch (...)
    {
        // A destructor throws nothing: a leftover data file is only litter.
    }
}

// Returns false only for empty input. For "abc", CR LF, "1000" the first line ends at 3, the
// second starts at 5, and hasSecond becomes true. If the text ends after the first line, with or
// without a line end, hasSecond stays false.
bool GNIPWorksHTTPResumer::ReadInfoLines(const GBuffer& bytes, GBuffer& first, GBuffer& second,
                                         bool& hasSecond)
{
    hasSecond = false;
    const int length = bytes.GetLength();
    if (length == 0)
        return false;
    const char* data = bytes.GetData();
    // A line ends at CR, LF or CR LF; the last needs no line end.
    const auto lineEnd = [&](int from)
    {
        int at = from;
        while (at < length && data[at] != '\r' && data[at] != '\n')
            ++at;
        return at;
    };
    const auto nextLine = [&](int end)
    {
        int next = end;
        if (next < length && data[next] == '\r')
            ++next;
        if (next < length && data[next] == '\n' && (next == end || data[next - 1] == '\r'))
            ++next;
        return next;
    };
    const int firstEnd = lineEnd(0);
    first.Assign(data, firstEnd);
    const int secondStart = nextLine(firstEnd);
    if (secondStart >= length)
        return true;
    second.Assign(data + secondStart, lineEnd(secondStart) - secondStart);
    hasSecond = true;
    return true;
}

// Reads leading blanks, a sign and digits, and stops at the first other character: "1000" gives
// 1000, "12x" gives 12, and text without digits gives 0.
int64_t GNIPWorksHTTPResumer::ReadLength(const GBuffer& text)
{
    const char* data = text.GetCString();
    int at = 0;
    while (data[at] == ' ' || data[at] == '\t')
        ++at;
    bool negative = false;
    if (data[at] == '+' || data[at] == '-')
        negative = data[at++] == '-';
    int64_t value = 0;
    // Tested before multiplying, so the value sticks at LLONG_MAX instead of overflowing. Negating
    // that maximum still fits.
    for (; data[at] >= '0' && data[at] <= '9'; ++at)
        value = value <= (LLONG_MAX - 9) / 10 ? value * 10 + (data[at] - '0') : LLONG_MAX;
    return negative ? -value : value;
}

// The paths are cleared first, so a failed creation leaves mDataPath empty, which the other
// methods take as having no data file.
void GNIPWorksHTTPResumer::CreateDataFile()
{
    mDataPath.Clear();
    mInfoPath.Clear();
    GPathName created;
    GFileSystem::CreateUniqueFile(GPathName(mFolder, GPathName(kDataTemplate)), created, nullptr, false);
    if (!created.IsEmpty() && GFileSystem::FileExistsNoThrow(created))
        mDataPath = created;
}

void GNIPWorksHTTPResumer::CloseOutput()
{
    mOutput.reset();
}

void GNIPWorksHTTPResumer::DeleteFiles()
{
    CloseOutput();
    if (!mDataPath.IsEmpty())
        GFileSystem::DeleteFileNoThrow(mDataPath);
    if (!mInfoPath.IsEmpty())
        GFileSystem::DeleteFileNoThrow(mInfoPath);
}

// Returns false when the data is already complete and no request is needed. With an expected
// length of 1000 and 400 bytes on disk, the range becomes "400-" and the progress 40. If the
// length is missing or differs, or the data is too long, the old files are deleted and a fresh
// download starts with an empty range.
bool GNIPWorksHTTPResumer::PrepareRequest(const GHashTable<GBuffer, GBuffer>& headers, GBuffer& range)
{
    range = GBuffer();
    mRequestedFrom = -1;
    if (!mResuming)
        return true;
    const GBuffer* length = FindHeader(headers, "Content-Length");
    if (length != nullptr && ReadLength(*length) == mExpectedLength && mExpectedLength >= 0)
    {
        const long long size = FileSize(mDataPath);
        if (size == mExpectedLength)
        {
            mProgressPercent = 100;
            return false;
        }
        if (size < mExpectedLength)
        {
            mProgressPercent = mExpectedLength > 0 ? static_cast<int32_t>(size * 100 / mExpectedLength) : 0;
            range = GBuffer(static_cast<long long>(size));
            range += "-";
            mRequestedFrom = size;
            return true;
        }
        // Longer than the confirmed length: the data cannot be trusted.
    }
    DeleteFiles();
    CreateDataFile();
    mResuming = false;
    mProgressPercent = 0;
    return true;
}

void GNIPWorksHTTPResumer::StartTransfer(const GHashTable<GBuffer, GBuffer>& headers)
{
    if (mResuming)
    {
        // The answer continues the data only when it says it starts at the
        // data's size; anything else is the whole resource again.
        const GBuffer* contentRange = FindHeader(headers, "Content-Range");
        GBuffer expected("bytes ");
        // The closing "-" makes the match exact: after a request from 400, "bytes 400-999/1000"
        // continues the data, while "bytes 4000-" does not.
        expected += GBuffer(static_cast<long long>(mRequestedFrom));
        expected += "-";
        const bool continues =
            mRequestedFrom >= 0 && contentRange != nullptr && contentRange->StartsWith(expected);
        // The server sent the resource from its start, so the old bytes are cut away. Otherwise
        // WriteData would append the whole resource to them.
        if (!continues && !mDataPath.IsEmpty())
        {
            CloseOutput();
            GFileOutStream truncate(mDataPath, true);
        }
        return;
    }
    if (mDataPath.IsEmpty())
        return;
    mInfoPath = WithInfoExtension(mDataPath);
    const GBuffer* length = FindHeader(headers, "Content-Length");
    // Without a length a later attempt could not check its data, so no info file is written and
    // the destructor will remove the data file.
    if (length == nullptr)
        return;
    GFileOutStream info(mInfoPath, true);
    GBuffer content(mKey);
    content += "\r\n";
    content += *length;
    info.Write(content);
    mExpectedLength = ReadLength(*length);
}

void GNIPWorksHTTPResumer::WriteData(const char* data, int32_t count)
{
    if (mDataPath.IsEmpty() || count <= 0)
        return;
    // Opened on the first data, after StartTransfer has had its chance to truncate. Skipping to
    // the end makes each write append to the bytes already there.
    if (mOutput == nullptr)
    {
        mOutput = std::make_unique<GFileOutStream>(mDataPath, false);
        mOutput->Skip(mOutput->GetSize());
    }
    mOutput->Write(GBuffer(data, count));
}

void GNIPWorksHTTPResumer::Finish(const GPathName& target)
{
    if (mDataPath.IsEmpty())
        return;
    // Closed before the size is read and the copy is made, since both go through the path and not
    // through this stream.
    CloseOutput();
    if (GFileSystem::FileExistsNoThrow(mDataPath))
    {
        GFileSystem::SetLocked(mDataPath, false);
        // An empty download is not copied, so the target stays as it was. Should the copy throw,
        // DeleteFiles is not reached, and an attempt with an info file survives.
        if (FileSize(mDataPath) > 0)
            GFileSystem::CopyFile(mDataPath, target, true, true);
    }
    DeleteFiles();
}

void GNIPWorksHTTPResumer::Discard()
{
    DeleteFiles();
}

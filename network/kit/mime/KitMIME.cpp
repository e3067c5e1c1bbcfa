/*
 * Decodes a multipart file through a memory mapping and hands the results out by property and
 * method number. Decode maps the file, DecodeBody settles which headers apply and has
 * SplitMultipart locate the parts, and WritePart stores each one. The views passed along point
 * into the mapping, so it has to outlive the whole decode. A caller sets the file name, and the
 * headers if they are not in the file, before asking for the decode, and then reads parts by
 * index. Texts go out through one shared buffer, mReturned, so a later text result overwrites an
 * earlier one.
 */
#include "network/kit/mime/KitMIME.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/common/KitSetting.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gnkit
{
namespace
{
// The number travels in the pointer value itself, so a caller casts it back and must not
// dereference it.
void* ReturnInteger(long long value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

std::string TextParam(const void* value, int length)
{
    if (value == nullptr)
        return std::string();
    if (length > 0)
        return std::string(static_cast<const char*>(value), static_cast<size_t>(length));
    // With a length of zero or less the text has to end in a NUL; text with NUL bytes inside needs
    // a positive length.
    return std::string(static_cast<const char*>(value));
}

bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        // A write may take fewer bytes than asked: if 60 of 100 are taken, the next round sends
        // the other 40. Zero counts as a failure, or the loop could spin without progress.
        const ssize_t written = RetryOnInterrupt([&] { return write(fd, data, length); });
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// A read-only view of a whole file.
class MappedFile
{
public:
    explicit MappedFile(const std::string& path)
    {
        UniqueDescriptor fd(RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
        if (fd.Get() < 0)
        {
            mError = ErrnoToCode(errno);
            return;
        }
        struct stat info
        {
        };
        if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            mError = ErrnoToCode(errno != 0 ? errno : EINVAL);
            return;
        }
        mLength = static_cast<size_t>(info.st_size);
        // mmap refuses a length of zero, so an empty file ends here, with no error and an empty
        // view.
        if (mLength == 0)
            return;
        // A mapping stays valid after its descriptor is closed, so only the address and the length
        // are kept.
        void* data = mmap(nullptr, mLength, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
        if (data == MAP_FAILED)
        {
            mError = ErrnoToCode(errno);
            mLength = 0;
            return;
        }
        mData = static_cast<const char*>(data);
    }
    ~MappedFile()
    {
        if (mData != nullptr)
            munmap(const_cast<char*>(mData), mLength);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    int Error() const { return mError; }
    std::string_view View() const
    {
        return mData != nullptr ? std::string_view(mData, mLength) : std::string_view();
    }

private:
    const char* mData = nullptr;
    size_t mLength = 0;
    int mError = 0;
};
} // namespace

KitMIME::KitMIME(GNKitEventSink sink, void* object) : KitComponent(sink, object) {}

KitMIME::~KitMIME()
{
    RemovePartFiles();
}

void KitMIME::RemovePartFiles()
{
    for (const Part& part : mParts)
    {
        // The name is empty when no temporary file could be created for the part.
        if (!part.mContentFile.empty())
            unlink(part.mContentFile.c_str());
    }
    mParts.clear();
}

std::string KitMIME::TempFolder() const
{
    if (!mTempFolder.empty())
        return mTempFolder;
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

const KitMIME::Part* KitMIME::PartAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mParts.size())
        return nullptr;
    return &mParts[static_cast<size_t>(index)];
}

void* KitMIME::Get(int property, int index, int* outLength, int64_t* outValue64)
{
    using namespace GNKitMIME;
    // Copies the value into the member first, because some callers pass a temporary. The returned
    // pointer holds until mReturned is next changed.
    const auto text = [&](const std::string& value) -> void*
    {
        mReturned = value;
        if (outLength != nullptr)
            *outLength = static_cast<int>(mReturned.size());
        return mReturned.data();
    };
    // May be null: the index can also be a header's, or mean nothing to the property. The first
    // switch therefore serves what works without a part, and the null check comes after it.
    const Part* part = PartAt(index);
    switch (property)
    {
    case kDecodeFile:
        return text(mDecodeFile);
    case kHeaderCount:
        return ReturnInteger(static_cast<long long>(mHeaderList.size()));
    case kHeaderName:
    case kHeaderValue:
        if (index < 0 || static_cast<size_t>(index) >= mHeaderList.size())
            return text(std::string());
        return text(property == kHeaderName ? mHeaderList[index].mName : mHeaderList[index].mValue);
    case kHeaders:
        return text(mHeaderText);
    case kPartCount:
        return ReturnInteger(static_cast<long long>(mParts.size()));
    case kPartSize:
        // The 64-bit output carries the full size even where a pointer is too narrow for it.
        if (outValue64 != nullptr)
            *outValue64 = part != nullptr ? part->mSize : 0;
        return ReturnInteger(part != nullptr ? part->mSize : 0);
    default:
        break;
    }
    if (part == nullptr)
        return text(std::string());
    switch (property)
    {
    case kPartContentType:
        return text(part->mPart.mContentType);
    case kPartCharset:
        return text(part->mPart.mCharset);
    case kPartContentDisposition:
        return text(part->mPart.mDisposition);
    case kPartTransferEncoding:
        return text(part->mPart.mTransferEncoding);
    case kPartFileName:
        return text(part->mPart.mFileName);
    case kPartHeaders:
        return text(part->mPart.mHeaderBlock);
    case kPartName:
        return text(part->mPart.mName);
    case kPartDecodedString:
    {
        MappedFile content(part->mContentFile);
        const std::string_view view = content.View();
        // The content is read back from the part's file on each call and cut at kMaxDecodedString;
        // kPartSize still tells the full length. A file that cannot be opened gives empty text.
        return text(std::string(view.substr(0, static_cast<size_t>(kMaxDecodedString))));
    }
    default:
        return nullptr;
    }
}

int KitMIME::Set(int property, int index, const void* value, int length)
{
    using namespace GNKitMIME;
    const long long integer = static_cast<long long>(reinterpret_cast<intptr_t>(value));
    switch (property)
    {
    case kDecodeFile:
        mDecodeFile = TextParam(value, length);
        return kGNKitOK;
    case kHeaderCount:
        if (integer < 0 || integer > kMaxParts)
            return Fail(kGNKitErrorInvalidArgument);
        // Growing adds empty entries, which are then filled by index, so the count has to be set
        // before names and values. Zero empties the list, and the next decode turns to the header
        // text or the file's own headers.
        mHeaderList.resize(static_cast<size_t>(integer));
        return kGNKitOK;
    case kHeaderName:
    case kHeaderValue:
        if (index < 0 || static_cast<size_t>(index) >= mHeaderList.size())
            return Fail(kGNKitErrorInvalidArgument);
        (property == kHeaderName ? mHeaderList[index].mName : mHeaderList[index].mValue) =
            TextParam(value, length);
        return kGNKitOK;
    case kHeaders:
        mHeaderText = TextParam(value, length);
        return kGNKitOK;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitMIME::Do(int method, int paramCount, void* params[], int /*lengths*/[], int64_t* outValue64)
{
    using namespace GNKitMIME;
    switch (method)
    {
    case kConfig:
    {
        if (paramCount < 1 || params[0] == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        const KitSetting setting(static_cast<const char*>(params[0]));
        // A setting with another name, or without a value, changes nothing and still reports
        // success.
        if (setting.HasValue() && setting.Is(kConfigTempFilePath))
            mTempFolder = setting.Value();
        return kGNKitOK;
    }
    case kDecode:
        return Decode();
    case kPartContentFile:
    {
        // The index is passed as the pointer value, not as an address to read from.
        const Part* part =
            paramCount >= 1 ? PartAt(static_cast<int>(reinterpret_cast<intptr_t>(params[0]))) : nullptr;
        if (part == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        mReturned = part->mContentFile;
        // Hands out the address of the path text in mReturned, which the next text result
        // replaces.
        if (outValue64 != nullptr)
            *outValue64 = static_cast<int64_t>(reinterpret_cast<intptr_t>(mReturned.c_str()));
        return kGNKitOK;
    }
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitMIME::Decode()
{
    RemovePartFiles();
    MappedFile file(mDecodeFile);
    if (file.Error() != 0)
        return Fail(file.Error());
    const int result = DecodeBody(file.View());
    if (result == kGNKitOK)
        return kGNKitOK;
    // A cut body keeps the parts read before the cut; other failures keep none.
    if (result != GNKitMIME::kErrorNoClosingDelimiter)
        RemovePartFiles();
    return Fail(result);
}

int KitMIME::DecodeBody(std::string_view message)
{
    std::vector<KitHeaderLine> headers;
    std::string block;
    // Stays 0 when the headers come from the list or the text, as the whole file is then the body.
    // Only headers read from the file itself move it.
    size_t bodyStart = 0;
    if (!mHeaderList.empty())
        headers = mHeaderList;
    else if (!mHeaderText.empty())
    {
        size_t end = 0;
        // The bound is the text's own size, so the size check cannot fail and the result needs no
        // look. The end position is of no use, since the body is in the file.
        ReadHeaderBlock(mHeaderText, mHeaderText.size(), headers, block, end);
    }
    else if (!ReadHeaderBlock(message, GNKitMIME::kMaxPartHeaderBytes, headers, block, bodyStart))
        return GNKitMIME::kErrorHeadersTooLarge;
    // The headers read from the text or the file are the message's headers now.
    mHeaderList = headers;
    std::vector<KitMultipartPart> parts;
    const std::string_view body = message.substr(std::min(bodyStart, message.size()));
    const int splitResult = SplitMultipart(body, FindBoundary(headers), parts);
    // A missing closing delimiter does not stop the work here: the complete parts are written
    // first, and the code is returned at the end.
    if (splitResult != 0 && splitResult != GNKitMIME::kErrorNoClosingDelimiter)
        return splitResult;
    mParts.reserve(parts.size());
    for (KitMultipartPart& split : parts)
    {
        Part part;
        part.mPart = std::move(split);
        const std::string_view content = body.substr(part.mPart.mContentOffset, part.mPart.mContentLength);
        const std::string& encoding = part.mPart.mTransferEncoding;
        // These have to be the encodings DecodeTransferEncoding knows. Content in any other one
        // goes to the file straight from the mapping, without a copy in memory.
        const bool encoded = strcasecmp(encoding.c_str(), "base64") == 0 ||
                             strcasecmp(encoding.c_str(), "quoted-printable") == 0;
        const int written =
            encoded ? WritePart(DecodeTransferEncoding(content, encoding), part) : WritePart(content, part);
        // Stored before the result is checked, so that RemovePartFiles also finds the file of a
        // part whose writing failed halfway.
        mParts.push_back(std::move(part));
        if (written != kGNKitOK)
            return written;
    }
    return splitResult;
}

int KitMIME::WritePart(std::string_view content, Part& part)
{
    std::string path = TempFolder();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "gnkit-part-XXXXXX";
    // mkostemp replaces the six X characters in place, so path holds the real name only after this
    // call. It is recorded in the part only on success.
    UniqueDescriptor fd(mkostemp(path.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return ErrnoToCode(errno);
    part.mContentFile = path;
    if (!WriteAll(fd.Get(), content.data(), content.size()))
        return ErrnoToCode(errno != 0 ? errno : EIO);
    // Counts the bytes after decoding, not the length in the message.
    part.mSize = static_cast<long long>(content.size());
    return kGNKitOK;
}
} // namespace gnkit

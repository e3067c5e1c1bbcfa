/*
 * Converts preset-file records to and from the service's file records. In both directions mPath
 * pairs with mServerFileID and mRelativePath with mClientFilePath, so an identifier sent out comes
 * back as the server's path. The single and the list conversion share one helper, which takes the
 * last converted extension from its caller.
 */
#include "server/handlers/PresetFileConversions.h"

#include "foundation/files/GFileType.h"
#include "foundation/io/HexBuffers.h"
#include "protocol/management/conversions/ManagementConversions.h"

#include <string>

using namespace GCVCServiceSoap;

void ConvertFileTypesFromSoap(const std::vector<FileType>& in, GTable<GFileType*>& out)
{
    out.RemoveAll();
    for (const FileType& type : in)
    {
        if (GFileType* kind = GFileType::FindRegisteredByExtension(StringFromSoap(type.mExtension)))
            out.Append(kind);
    }
}

namespace
{
// The kind's extension as the list's previous file had it, converted once
// for a run of files of one kind.
struct ExtensionText
{
    // Null until the first file with a kind; as the helper compares only kinds that are not null,
    // that file is always converted.
    const GFileType* mKind = nullptr;
    std::string mText;
};

void ConvertPresetFileToSoap(const GCVCPresetFile& in, FileInfo& out, ExtensionText& extension)
{
    ConvertPathToSoap(in.mRelativePath, out.mClientFilePath);
    ConvertPathToSoap(in.mPath, out.mServerFileID);
    // Reset first, so that a record used before does not keep its old extension when the file has
    // no kind.
    out.mFileType = FileType();
    if (in.mFileType != nullptr)
    {
        if (in.mFileType != extension.mKind)
        {
            ConvertStringToSoap(in.mFileType->GetExtensionRef(), extension.mText);
            extension.mKind = in.mFileType;
        }
        out.mFileType.mExtension = extension.mText;
    }
    // Hexadecimal digits are the same bytes in UTF-8.
    GBuffer hex;
    HexEncodeBuffer(in.mDigest, hex);
    // std::string::assign must not be given a null pointer, even with length 0.
    out.mHexMD5Hash.assign(hex.GetData() == nullptr ? "" : hex.GetData(),
                           static_cast<size_t>(hex.GetLength()));
}
} // namespace

void ConvertPresetFileToSoap(const GCVCPresetFile& in, FileInfo& out)
{
    ExtensionText extension;
    ConvertPresetFileToSoap(in, out, extension);
}

void ConvertPresetFilesToSoap(const GTable<GCVCPresetFile>& in, std::vector<FileInfo>& out)
{
    out.clear();
    out.resize(static_cast<size_t>(in.GetCount()));
    // Lives across the loop: three files of one kind in a row convert the extension once, while
    // alternating kinds convert it each time.
    ExtensionText extension;
    for (int i = 0; i < in.GetCount(); ++i)
        ConvertPresetFileToSoap(in[i], out[static_cast<size_t>(i)], extension);
}

void ConvertFileInfoFromSoap(const FileInfo& in, GCVCPresetFile& out)
{
    ConvertPathFromSoap(in.mServerFileID, out.mPath);
    ConvertPathFromSoap(in.mClientFilePath, out.mRelativePath);
    out.mFileType = GFileType::FindRegisteredByExtension(StringFromSoap(in.mFileType.mExtension));
    GBuffer digest;
    // Decoded into a local buffer: when this throws, the old digest is still in place, though the
    // paths and the kind are already replaced.
    HexDecodeBuffer(GBuffer(in.mHexMD5Hash.data(), static_cast<int>(in.mHexMD5Hash.size())), digest);
    out.mDigest = std::move(digest);
}

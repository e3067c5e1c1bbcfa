#include "server/handlers/PresetFileConversions.h"

#include "foundation/files/GFileType.h"
#include "foundation/io/HexBuffers.h"
#include "protocol/management/conversions/ManagementConversions.h"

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

void ConvertPresetFileToSoap(const GCVCPresetFile& in, FileInfo& out)
{
    ConvertPathToSoap(in.mRelativePath, out.mClientFilePath);
    ConvertPathToSoap(in.mPath, out.mServerFileID);
    out.mFileType = FileType();
    if (in.mFileType != nullptr)
        ConvertStringToSoap(in.mFileType->GetExtensionRef(), out.mFileType.mExtension);
    GBuffer hex;
    HexEncodeBuffer(in.mDigest, hex);
    ConvertBufferToSoap(hex, out.mHexMD5Hash);
}

void ConvertPresetFilesToSoap(const GTable<GCVCPresetFile>& in, std::vector<FileInfo>& out)
{
    out.clear();
    out.resize(static_cast<size_t>(in.GetCount()));
    for (int i = 0; i < in.GetCount(); ++i)
        ConvertPresetFileToSoap(in[i], out[static_cast<size_t>(i)]);
}

void ConvertFileInfoFromSoap(const FileInfo& in, GCVCPresetFile& out)
{
    ConvertPathFromSoap(in.mServerFileID, out.mPath);
    ConvertPathFromSoap(in.mClientFilePath, out.mRelativePath);
    out.mFileType = GFileType::FindRegisteredByExtension(StringFromSoap(in.mFileType.mExtension));
    GBuffer digest;
    HexDecodeBuffer(GBuffer(in.mHexMD5Hash.data(), static_cast<int>(in.mHexMD5Hash.size())), digest);
    out.mDigest = std::move(digest);
}

/*
 * Copies synchronisation records to and from the generated SOAP records, one pair of functions for
 * each type. The larger records are built from the smaller: a subscription converts its client and
 * then each file, an update each of its file entries. Strings, paths, buffers and messages go
 * through the shared management conversions, file types through the table in SyncFileTypes.
 * Nothing is kept between calls, and the caller owns both records.
 */
#include "server/sync/SyncConversions.h"

#include "foundation/io/HexBuffers.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "server/sync/SyncFileTypes.h"

using namespace GCVCServiceSoap;

void ConvertClientInfoToSoap(const GCVCClientInfo& in, ClientInfo& out)
{
    ConvertStringToSoap(in.mUserName, out.mUserName);
    out.mMajorVersion = in.mMajorVersion;
    out.mMinorVersion = in.mMinorVersion;
    ConvertBufferToSoap(in.mURL, out.mURL);
    out.mPort = in.mPort;
    ConvertStringToSoap(in.mAdditionalClientInfo, out.mAdditionalClientInfo);
    ConvertStringToSoap(in.mLanguageCode, out.mLanguageCode);
}

// The mirror of ConvertClientInfoToSoap: a field added to one must be added to the other, or it is
// silently lost on one way.
void ConvertClientInfoFromSoap(const ClientInfo& in, GCVCClientInfo& out)
{
    ConvertStringFromSoap(in.mUserName, out.mUserName);
    out.mMajorVersion = in.mMajorVersion;
    out.mMinorVersion = in.mMinorVersion;
    ConvertBufferFromSoap(in.mURL, out.mURL);
    out.mPort = in.mPort;
    ConvertStringFromSoap(in.mAdditionalClientInfo, out.mAdditionalClientInfo);
    ConvertStringFromSoap(in.mLanguageCode, out.mLanguageCode);
}

void ConvertBoolResultToSoap(const GCVCBoolResult& in, BoolReturnValue& out)
{
    ConvertMessageToSoap(in.mError, out.mLngError);
    ConvertStringToSoap(in.mTranslatedError, out.mTranslatedError);
    // The flag and the error travel independently; a true value with an error set is passed on as
    // it is.
    out.mBool = in.mValue;
}

void ConvertBoolResultFromSoap(const BoolReturnValue& in, GCVCBoolResult& out)
{
    // A text that is no message's text form stays a failure, never success.
    ConvertMessageFromSoap(in.mLngError, out.mError);
    ConvertStringFromSoap(in.mTranslatedError, out.mTranslatedError);
    out.mValue = in.mBool;
}

void ConvertFileInformationToSoap(const GCVCFileInformation& in, FileInformation& out)
{
    ConvertPathToSoap(in.mPath, out.mFilePath);
    // Each byte becomes two digits, so a digest of 16 bytes travels as 32 characters; the byte
    // 0x0A is sent as "0a".
    GBuffer hex;
    HexEncodeBuffer(in.mDigest, hex);
    ConvertBufferToSoap(hex, out.mHexMD5Hash);
}

void ConvertFileInformationFromSoap(const FileInformation& in, GCVCFileInformation& out)
{
    ConvertPathFromSoap(in.mFilePath, out.mPath);
    // Decoded aside first: when a bad digit raises, out.mDigest keeps its old value, although
    // out.mPath is already replaced.
    GBuffer digest;
    HexDecodeBuffer(GBuffer(in.mHexMD5Hash.data(), static_cast<int>(in.mHexMD5Hash.size())), digest);
    out.mDigest = std::move(digest);
}

void ConvertFileTypeSubscriptionToSoap(const GCVCFileTypeSubscription& in, FileTypeSubscription& out)
{
    ConvertClientInfoToSoap(in.mClient, out.mClientInfo);
    // The two sides number file types differently, so the code is translated, never just cast. A
    // code not in the table, say 99, travels as text and comes back as 14.
    out.mFileType = static_cast<VelmoraFileType>(ConvertFileTypeToSoap(in.mFileType));
    out.mFileInfo.clear();
    // Sized once before the loop, after clear has dropped old entries, so each element starts as a
    // fresh record and is filled in place.
    out.mFileInfo.resize(static_cast<size_t>(in.mFiles.GetCount()));
    for (int i = 0; i < in.mFiles.GetCount(); ++i)
        ConvertFileInformationToSoap(in.mFiles[i], out.mFileInfo[static_cast<size_t>(i)]);
}

void ConvertFileTypeSubscriptionFromSoap(const FileTypeSubscription& in, GCVCFileTypeSubscription& out)
{
    ConvertClientInfoFromSoap(in.mClientInfo, out.mClient);
    out.mFileType = ConvertFileTypeFromSoap(static_cast<int>(in.mFileType));
    out.mFiles.RemoveAll();
    for (const FileInformation& file : in.mFileInfo)
    {
        GCVCFileInformation entry;
        ConvertFileInformationFromSoap(file, entry);
        // Appended only after its conversion succeeded. If a digest raises, the table holds the
        // files before it and no half-filled entry.
        out.mFiles.Append(std::move(entry));
    }
}

void ConvertFileUpdateInfoToSoap(const GCVCFileUpdateInfo& in, FileUpdateInfo& out)
{
    ConvertPathToSoap(in.mPath, out.mFilePath);
    out.mDelete = in.mDelete;
    // Only the number is carried, -1 for no attachment included; it is not checked against any
    // list of attachments here.
    out.mAttachmentIndex = in.mAttachmentIndex;
}

void ConvertFileUpdateInfoFromSoap(const FileUpdateInfo& in, GCVCFileUpdateInfo& out)
{
    ConvertPathFromSoap(in.mFilePath, out.mPath);
    out.mDelete = in.mDelete;
    out.mAttachmentIndex = in.mAttachmentIndex;
}

void ConvertUpdateDataToSoap(const GCVCUpdateData& in, UpdateData& out)
{
    out.mFileType = static_cast<VelmoraFileType>(ConvertFileTypeToSoap(in.mFileType));
    out.mFileInfo.clear();
    out.mFileInfo.resize(static_cast<size_t>(in.mFiles.GetCount()));
    for (int i = 0; i < in.mFiles.GetCount(); ++i)
        ConvertFileUpdateInfoToSoap(in.mFiles[i], out.mFileInfo[static_cast<size_t>(i)]);
    out.mRestricted = in.mRestricted;
}

void ConvertUpdateDataFromSoap(const UpdateData& in, GCVCUpdateData& out)
{
    out.mFileType = ConvertFileTypeFromSoap(static_cast<int>(in.mFileType));
    out.mFiles.RemoveAll();
    for (const FileUpdateInfo& file : in.mFileInfo)
    {
        GCVCFileUpdateInfo entry;
        entry.mDelete = false;
        entry.mAttachmentIndex = -1;
        ConvertFileUpdateInfoFromSoap(file, entry);
        out.mFiles.Append(std::move(entry));
    }
    out.mRestricted = in.mRestricted;
}

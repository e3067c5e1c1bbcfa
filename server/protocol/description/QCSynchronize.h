// Interface description of the synchronisation service (called by desktop
// clients) and the client callback service (called by the server), turned
// into code by soapcpp2 at build time. The hand-written QCSynchronizeService
// and QCClientSynchronizeProxy derive from the generated classes. Numbers,
// flags and enumerations use serializers of our own (extern typedef) that
// read empty values and numbers outside the tables as peers send them. It is
// soapcpp2's language, not C++, so the formatter keeps out.
// clang-format off

//gsoap GCVC service name:      QCSynchronizeGenerated
//gsoap GCVC service style:     rpc
//gsoap GCVC service encoding:  encoded
//gsoap GCVC service namespace: http://www.velmora.com/QCSynchronize
//gsoap GCVC schema namespace:  http://www.velmora.com/QCSynchronize

//gsoap GCVCC service name:      QCClientSynchronizeGenerated
//gsoap GCVCC service style:     rpc
//gsoap GCVCC service encoding:  encoded
//gsoap GCVCC service namespace: http://www.velmora.com/QCClientSynchronize
//gsoap GCVCC schema namespace:  http://www.velmora.com/QCClientSynchronize

#import "stlvector.h"
#include "server/protocol/description/SyncEnumerations.h"

extern typedef int xsd__int;
extern typedef unsigned int xsd__unsignedInt;
extern typedef bool xsd__boolean;

class FileType
{
public:
    std::string mExtension;
    std::string mFileType;
    std::string mCreator;
};

class FileInfo
{
public:
    std::string mClientFilePath;
    std::string mServerFileID;
    FileType mFileType;
    std::string mHexMD5Hash;
};

class ReturnValue
{
public:
    std::string mException;
    std::string mExceptionID;
};

class FileInfoRV : public ReturnValue
{
public:
    std::vector<FileInfo> mFileInfo;
};

class UIntRV : public ReturnValue
{
public:
    xsd__unsignedInt mPreferredSyncInterval;
};

class VersionRV : public ReturnValue
{
public:
    xsd__unsignedInt mMajor;
    xsd__unsignedInt mMinor;
};

class BoolRV : public ReturnValue
{
public:
    xsd__boolean mBool;
};

class StringRV : public ReturnValue
{
public:
    std::string mString;
};

extern typedef int NoReturnValue;

class ReturnValueBase
{
public:
    std::string mLngError;
    std::string mTranslatedError;
};

class BoolReturnValue : public ReturnValueBase
{
public:
    xsd__boolean mBool;
};

class ClientInfo
{
public:
    std::string mUserName;
    xsd__int mMajorVersion;
    xsd__int mMinorVersion;
    std::string mURL;
    xsd__int mPort;
    std::string mAdditionalClientInfo;
    std::string mLanguageCode;
};

extern typedef enum ControlEnumValue ControlEnum;
extern typedef enum CheckStatusEnumValue CheckStatusEnum;
extern typedef enum VelmoraFileTypeValue VelmoraFileType;

class FileInformation
{
public:
    std::string mFilePath;
    std::string mHexMD5Hash;
};

class FileTypeSubscription
{
public:
    ClientInfo mClientInfo;
    VelmoraFileType mFileType;
    std::vector<FileInformation> mFileInfo;
};

class FileUpdateInfo
{
public:
    std::string mFilePath;
    xsd__boolean mDelete;
    xsd__int mAttachmentIndex;
};

class UpdateData
{
public:
    VelmoraFileType mFileType;
    std::vector<FileUpdateInfo> mFileInfo;
    xsd__boolean mRestricted;
};

int GCVC__GetListOfFilesToSync(std::string inUserName, std::vector<FileType> inFileTypes, FileInfoRV& outFileInfo);
int GCVC__GetPreferredSyncInterval(UIntRV& outInterval);
int GCVC__SyncFile(FileInfo inFileInfo, StringRV& outContent);
int GCVC__GetRestricted(std::string inUserName, std::string inPresetType, BoolRV& outRestricted);
int GCVC__GetVersion(VersionRV& outVersion);
int GCVC__Translate(std::string inStringID, std::string inLanguageID, StringRV& outText);
int GCVC__Ping(ControlEnum& outPong);
int GCVC__RegisterClient(ClientInfo inInfo, BoolReturnValue& outResult);
int GCVC__UnregisterClient(ClientInfo inInfo, NoReturnValue& outResult);
int GCVC__SubscribeToFileType(FileTypeSubscription inInfo, BoolReturnValue& outResult);
int GCVC__CheckStatus(ClientInfo inInfo, CheckStatusEnum& outResult);

int GCVCC__Ping(ControlEnum& outPong);
int GCVCC__Update(UpdateData inFilesToUpdate, NoReturnValue& outResult);

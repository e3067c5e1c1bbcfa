/*
 * Checks the layer that synchronises files with clients: its counted start and stop, and the
 * conversions between the server's own types and their SOAP forms. Init and Term share one static
 * digest tracker, so each test that starts the layer must also stop it. The conversion tests send
 * values to the wire form and back, and often fill the target with stale data first, to show that
 * it is replaced and not added to.
 */
#include "server/sync/GCVCCommonLayer.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/tests/support/ExceptionTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "server/app/GCVToolsLayer.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/sync/SyncConversions.h"
#include "server/sync/SyncFileTypes.h"
#include "server/sync/SyncMessages.h"

#include <gtest/gtest.h>

#include <string>

using namespace GCVCServiceSoap;

namespace
{
std::string Text(const GBuffer& buffer)
{
    // An empty buffer may hold a null pointer, which std::string must not be given.
    return std::string(buffer.GetData() == nullptr ? "" : buffer.GetData(), buffer.GetLength());
}

using string_test::Utf8;

class GCVCCommonLayerTest : public FoundationTest
{
};

TEST_F(GCVCCommonLayerTest, FileTypeTableBothWays)
{
    // Each row ties a file type's code to its folder name and its index on the wire. The numbers
    // are a contract with the clients, so a changed index would make them take one type for
    // another.
    const struct
    {
        int code;
        const char* folder;
        int index;
    } rows[] = {
        {2, "PreflightProfiles", 6},
        {5, "ActionLists", 0},
        {29, "OutputIntents", 5},
        {30, "Workspaces", 8},
        {31, "PreflightProfileComparisons", 10},
        {32, "GlobalChanges", 4},
        {33, "DesignLayouts", 3},
        {34, "Tembolos", 7},
        {35, "ColorManagementPresets", 2},
        {41, "ColorLibraries", 1},
        {42, "VariableSets", 9},
        {45, "Shortcut", 12},
        {14, "Text", 11},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(row.folder, Text(GetFileTypeFolderName(row.code)));
        EXPECT_EQ(row.index, ConvertFileTypeToSoap(row.code));
        EXPECT_EQ(row.code, ConvertFileTypeFromSoap(row.index));
    }
    // Everything else is text.
    for (int code : {0, 3, -1, 14, 1000})
    {
        EXPECT_EQ("Text", Text(GetFileTypeFolderName(code)));
        EXPECT_EQ(11, ConvertFileTypeToSoap(code));
    }
    // Index 11 is text itself, while 13, -1 and 1000 belong to no row; all of them read back as
    // code 14. An unknown code is therefore not restored: 3 goes out as 11 and returns as 14.
    for (int index : {11, 13, -1, 1000})
        EXPECT_EQ(14, ConvertFileTypeFromSoap(index));
    EXPECT_EQ("PreflightReportTemplates", Text(GetPreflightReportTemplatesKey()));
}

TEST_F(GCVCCommonLayerTest, InitAndTermAreCounted)
{
    EXPECT_EQ(nullptr, GCVCCommonLayer::GetMD5HashTracker());
    GCVCCommonLayer::Init(GPathName(), false);
    GCVCMD5HashTracker* tracker = GCVCCommonLayer::GetMD5HashTracker();
    ASSERT_NE(nullptr, tracker);
    // The second start raises the count to 2 and keeps the existing tracker, so pointers that
    // callers already hold stay valid. The first Term brings the count to 1 and changes nothing;
    // the second brings it to 0 and removes the tracker.
    GCVCCommonLayer::Init(GPathName(), false);
    EXPECT_EQ(tracker, GCVCCommonLayer::GetMD5HashTracker());
    GCVCCommonLayer::Term();
    EXPECT_EQ(tracker, GCVCCommonLayer::GetMD5HashTracker());
    GCVCCommonLayer::Term();
    EXPECT_EQ(nullptr, GCVCCommonLayer::GetMD5HashTracker());
    // An unmatched stop does nothing, and a new start works.
    GCVCCommonLayer::Term();
    {
        // The object starts the layer when it is made and stops it at the end of the block. Had
        // the unmatched Term pushed the count below zero, this start would not bring the tracker
        // back.
        GCVCCommonLayer layer(GPathName(), false);
        EXPECT_NE(nullptr, GCVCCommonLayer::GetMD5HashTracker());
        // The message texts can be looked up while the layer runs. They come back with their %1,
        // %2 and %3 still in place, to be filled in by the caller.
        EXPECT_EQ("Unknown Preset Type", Utf8(GStringManager::GetString(kMsgUnknownPresetType)));
        EXPECT_EQ("Failed to register Preset Type %1:\n",
                  Utf8(GStringManager::GetString(kMsgPresetTypeRegistrationFailed)));
        EXPECT_EQ("%1 failed to update \"%2\" while synchronizing with Quarlex Corvane.\n(Error: %3)",
                  Utf8(GStringManager::GetString(kMsgUpdateFailed)));
    }
    EXPECT_EQ(nullptr, GCVCCommonLayer::GetMD5HashTracker());

    // The server's tools layer starts and stops it.
    {
        GCVToolsLayer tools(GPathName(), true, GPathName());
        EXPECT_NE(nullptr, GCVCCommonLayer::GetMD5HashTracker());
    }
    EXPECT_EQ(nullptr, GCVCCommonLayer::GetMD5HashTracker());
}

TEST_F(GCVCCommonLayerTest, FileInformationDigestsTravelAsLowerCaseHex)
{
    FileInformation wire;
    wire.mFilePath = "Sub/Profile é.qpp";
    // The digest is given in capitals here and in small letters below; both must decode to the
    // same 16 bytes, since 32 hex digits make two per byte.
    wire.mHexMD5Hash = "00112233445566778899AABBCCDDEEFF";
    GCVCFileInformation upper;
    ConvertFileInformationFromSoap(wire, upper);
    wire.mHexMD5Hash = "00112233445566778899aabbccddeeff";
    GCVCFileInformation lower;
    ConvertFileInformationFromSoap(wire, lower);
    EXPECT_EQ(16, upper.mDigest.GetLength());
    EXPECT_EQ(Text(lower.mDigest), Text(upper.mDigest));

    FileInformation back;
    ConvertFileInformationToSoap(upper, back);
    // The capitals are not kept: the bytes are always written out in small letters, so digests can
    // be compared as text on the wire.
    EXPECT_EQ("00112233445566778899aabbccddeeff", back.mHexMD5Hash);
    EXPECT_EQ("Sub/Profile é.qpp", back.mFilePath);

    // The first four characters are valid hex, but the z is not, and the whole conversion is
    // refused with an exception.
    wire.mHexMD5Hash = "0011zz";
    EXPECT_EQ(GMessageID::kInvalidDataToDecode,
              ThrownMessageID([&] { ConvertFileInformationFromSoap(wire, lower); }));
}

TEST_F(GCVCCommonLayerTest, SubscriptionAndUpdateRoundTrip)
{
    GCVCFileTypeSubscription subscription;
    subscription.mClient.mUserName = GString::FromUTF8("Jürgen");
    subscription.mClient.mMajorVersion = 1;
    subscription.mClient.mMinorVersion = 2;
    subscription.mClient.mURL = GBuffer("http://127.0.0.1:8080/cb");
    subscription.mClient.mPort = 8080;
    subscription.mClient.mAdditionalClientInfo = GString::FromUTF8("extra");
    subscription.mClient.mLanguageCode = GString::FromUTF8("deDE");
    subscription.mFileType = 34;
    for (const char* name : {"a.vto", "b/c.vto"})
    {
        GCVCFileInformation file;
        file.mPath = GPathName(name);
        // These are 16 raw bytes that happen to be readable, not hex text; on the wire they become
        // 32 digits.
        file.mDigest = GBuffer("0123456789abcdef");
        subscription.mFiles.Append(file);
    }

    FileTypeSubscription wire;
    // Five stale entries stand in the target; the two files must replace them, not follow them.
    wire.mFileInfo.resize(5);
    ConvertFileTypeSubscriptionToSoap(subscription, wire);
    EXPECT_EQ("Jürgen", wire.mClientInfo.mUserName);
    EXPECT_EQ("http://127.0.0.1:8080/cb", wire.mClientInfo.mURL);
    // Code 34 travels as index 7 and is turned back into 34 below.
    EXPECT_EQ(7, static_cast<int>(wire.mFileType));
    ASSERT_EQ(2u, wire.mFileInfo.size());
    EXPECT_EQ("b/c.vto", wire.mFileInfo[1].mFilePath);

    GCVCFileTypeSubscription back;
    // The way back starts with a stale entry as well, so a count of 2 proves that the list was
    // emptied first.
    back.mFiles.Append(GCVCFileInformation());
    ConvertFileTypeSubscriptionFromSoap(wire, back);
    EXPECT_EQ("Jürgen", Utf8(back.mClient.mUserName));
    EXPECT_EQ(1, back.mClient.mMajorVersion);
    EXPECT_EQ(2, back.mClient.mMinorVersion);
    EXPECT_EQ("http://127.0.0.1:8080/cb", Text(back.mClient.mURL));
    EXPECT_EQ(8080, back.mClient.mPort);
    EXPECT_EQ("extra", Utf8(back.mClient.mAdditionalClientInfo));
    EXPECT_EQ("deDE", Utf8(back.mClient.mLanguageCode));
    EXPECT_EQ(34, back.mFileType);
    ASSERT_EQ(2, back.mFiles.GetCount());
    EXPECT_TRUE(back.mFiles[1].mPath == GPathName("b/c.vto"));
    EXPECT_EQ("0123456789abcdef", Text(back.mFiles[1].mDigest));

    GCVCUpdateData update;
    // This code has no row in the type table, so it goes out as index 11, the one for text, and
    // comes back as 14 instead of 3.
    update.mFileType = 3;
    update.mRestricted = true;
    GCVCFileUpdateInfo changed;
    changed.mPath = GPathName("x.val");
    changed.mAttachmentIndex = 0;
    // A deleted file has no content to attach. Its index is never set here and must reach the wire
    // as -1, because 0 would point to the first attachment.
    GCVCFileUpdateInfo deleted;
    deleted.mPath = GPathName("y.val");
    deleted.mDelete = true;
    update.mFiles.Append(changed);
    update.mFiles.Append(deleted);
    UpdateData updateWire;
    ConvertUpdateDataToSoap(update, updateWire);
    EXPECT_EQ(11, static_cast<int>(updateWire.mFileType));
    EXPECT_TRUE(updateWire.mRestricted);
    ASSERT_EQ(2u, updateWire.mFileInfo.size());
    EXPECT_EQ(0, updateWire.mFileInfo[0].mAttachmentIndex);
    EXPECT_TRUE(updateWire.mFileInfo[1].mDelete);
    EXPECT_EQ(-1, updateWire.mFileInfo[1].mAttachmentIndex);

    GCVCUpdateData updateBack;
    ConvertUpdateDataFromSoap(updateWire, updateBack);
    EXPECT_EQ(14, updateBack.mFileType);
    EXPECT_TRUE(updateBack.mRestricted);
    ASSERT_EQ(2, updateBack.mFiles.GetCount());
    EXPECT_FALSE(updateBack.mFiles[0].mDelete);
    EXPECT_TRUE(updateBack.mFiles[1].mPath == GPathName("y.val"));

    // Empty lists stay empty both ways.
    GCVCUpdateData empty;
    UpdateData emptyWire;
    // With nothing to copy, a conversion that only overwrote existing entries would leave these
    // three behind.
    emptyWire.mFileInfo.resize(3);
    ConvertUpdateDataToSoap(empty, emptyWire);
    EXPECT_TRUE(emptyWire.mFileInfo.empty());
    updateBack.mFiles.Append(GCVCFileUpdateInfo());
    ConvertUpdateDataFromSoap(emptyWire, updateBack);
    EXPECT_EQ(0, updateBack.mFiles.GetCount());
}

TEST_F(GCVCCommonLayerTest, BoolResultCarriesItsError)
{
    GCVCBoolResult result;
    // The error crosses the wire as text but keeps its message ID, so the receiver can still tell
    // which message it is; the translated text travels beside it.
    result.mError = GLngString(kMsgVersionNotSupported);
    result.mTranslatedError = GString::FromUTF8("Diese Version …");
    result.mValue = false;
    BoolReturnValue wire;
    ConvertBoolResultToSoap(result, wire);
    EXPECT_FALSE(wire.mLngError.empty());
    EXPECT_EQ("Diese Version …", wire.mTranslatedError);

    GCVCBoolResult back;
    // Set to the opposite of what was sent, so the false below can only come from the wire.
    back.mValue = true;
    ConvertBoolResultFromSoap(wire, back);
    EXPECT_FALSE(back.mValue);
    EXPECT_EQ(kMsgVersionNotSupported, back.mError.GetStringID());
    EXPECT_EQ("Diese Version …", Utf8(back.mTranslatedError));

    // No error: an empty text, read back as no error.
    GCVCBoolResult ok;
    ok.mValue = true;
    // Both wire and back still carry the error from above, so a success has to clear it and not
    // merely leave it alone.
    ConvertBoolResultToSoap(ok, wire);
    ConvertBoolResultFromSoap(wire, back);
    EXPECT_TRUE(back.mValue);
    EXPECT_TRUE(back.mError.IsEmpty());
}
} // namespace

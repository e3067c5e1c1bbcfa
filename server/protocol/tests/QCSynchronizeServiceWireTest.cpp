#include "support/RecordingSyncService.h"
#include "support/ServeOnce.h"

#include "protocol/testsupport/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using soaptest::GetSoapBodyContent;
using soaptest::GetStatusLine;

namespace
{

const char kOK[] = "HTTP/1.1 200 OK";
const char kServerError[] = "HTTP/1.1 500 Internal Server Error";
const char kSyncURI[] = "http://www.velmora.com/QCSynchronize";

// Wraps the content in a full request message. Passing "GCVC" with the service's URI is what lets
// the request literals below use that prefix without declaring it.
std::string MakeSyncRequest(const std::string& bodyContent)
{
    return soaptest::MakeSoapRequest(bodyContent, kSyncURI, "GCVC");
}

class QCSynchronizeServiceWireTest : public ::testing::Test
{
protected:
    void SetUp() override { Fill(mService); }

    // Static and given its target, so tests that build their own service can load the same canned
    // results. A service that skips this step answers with default values, which some tests rely
    // on.
    static void Fill(RecordingSyncService& service)
    {
        // The type's other two texts stay empty on purpose: the expected answer shows them as
        // <mFileType/> and <mCreator/>, so empty members are still written.
        GCVCServiceSoap::FileInfo file;
        file.mClientFilePath = "Team/a.vsc";
        file.mServerFileID = "/srv/db/Team/a.vsc";
        file.mFileType.mExtension = "vsc";
        file.mHexMD5Hash = "00ff";
        service.mFileInfo.mFileInfo = {file};
        service.mInterval.mPreferredSyncInterval = 60;
        // The closing '>' exercises escaping: the expected answers carry 00ab10&gt; for this
        // value.
        service.mString.mString = "00ab10>";
        service.mBool.mBool = true;
        service.mVersion.mMajor = 1;
        service.mVersion.mMinor = 2;
        // mBool of this record is left alone, which is why the rows for RegisterClient and
        // SubscribeToFileType expect <mBool>false</mBool>.
        service.mBoolReturn.mLngError = "s 15000013 0";
        service.mBoolReturn.mTranslatedError = "No answer";
    }

    // Serves from the fixture's own service, whose list of calls carries on from one Serve to the
    // next within a test. A test that counts calls over several requests therefore needs a fresh
    // service for each.
    std::string Serve(const std::string& bodyContent, int* result = nullptr)
    {
        return ServeRaw(mService, MakeSyncRequest(bodyContent), result);
    }

    RecordingSyncService mService;
};

// Start tag expected on each answer, compared as text: the order of the namespace declarations and
// the single blanks between them count. The callback namespace GCVCC is declared even though these
// answers do not use it.
const char kEnvelopeStart[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:GCVC=\"http://www.velmora.com/QCSynchronize\" "
    "xmlns:GCVCC=\"http://www.velmora.com/QCClientSynchronize\">";
const char kBodyStart[] =
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Shared by the RegisterClient, UnregisterClient and CheckStatus rows.
// OperationsSeeTheRequestParameters checks these values member by member, so a change here must be
// made there too.
const char kClientInfo[] =
    "<inInfo><mUserName>bob</mUserName><mMajorVersion>1</mMajorVersion><mMinorVersion>2</"
    "mMinorVersion><mURL>http://127.0.0.1</mURL><mPort>41700</mPort>"
    "<mAdditionalClientInfo>desk</mAdditionalClientInfo><mLanguageCode>enUS</mLanguageCode>"
    "</inInfo>";

struct OperationRow
{
    const char* call;
    std::string request;
    // Content of the SOAP body only; the envelope and body tags are checked separately.
    const char* answer;
};

// Other tests pick rows by position: 3 is GetRestricted, 5 is Translate and 7 is RegisterClient.
// New rows belong at the end, or those indices must move with them.
const OperationRow kOperationRows[] = {
    {"GetListOfFilesToSync",
     "<GCVC:GetListOfFilesToSync><inUserName>bob</inUserName><inFileTypes><mExtension>vsc</mExtension>"
     "</inFileTypes></GCVC:GetListOfFilesToSync>",
     "<FileInfoRV "
     "xsi:type=\"FileInfoRV\"><mException/><mExceptionID/><mFileInfo><mClientFilePath>Team/a.vsc</"
     "mClientFilePath><mServerFileID>/srv/db/Team/a.vsc</mServerFileID><mFileType><mExtension>vsc</"
     "mExtension><mFileType/><mCreator/></mFileType><mHexMD5Hash>00ff</mHexMD5Hash></mFileInfo></"
     "FileInfoRV>"},
    {"GetPreferredSyncInterval", "<GCVC:GetPreferredSyncInterval/>",
     "<UIntRV xsi:type=\"UIntRV\"><mException/><mExceptionID/><mPreferredSyncInterval>60</"
     "mPreferredSyncInterval></UIntRV>"},
    {"SyncFile",
     "<GCVC:SyncFile><inFileInfo><mClientFilePath>Team/a.vsc</mClientFilePath><mServerFileID>/srv/db/Team/"
     "a.vsc</mServerFileID></inFileInfo></GCVC:SyncFile>",
     "<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString>00ab10&gt;</mString></StringRV>"},
    {"GetRestricted",
     "<GCVC:GetRestricted><inUserName>bob</inUserName><inPresetType>Workspaces</inPresetType></"
     "GCVC:GetRestricted>",
     "<BoolRV xsi:type=\"BoolRV\"><mException/><mExceptionID/><mBool>true</mBool></BoolRV>"},
    {"GetVersion", "<GCVC:GetVersion/>",
     "<VersionRV xsi:type=\"VersionRV\"><mException/><mExceptionID/><mMajor>1</mMajor><mMinor>2</mMinor></"
     "VersionRV>"},
    {"Translate",
     "<GCVC:Translate><inStringID>15000013</inStringID><inLanguageID>enUS</inLanguageID></GCVC:Translate>",
     "<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString>00ab10&gt;</mString></StringRV>"},
    {"Ping", "<GCVC:Ping/>", "<GCVC:PingResponse><outPong>eControl-Pong</outPong></GCVC:PingResponse>"},
    {"RegisterClient", std::string("<GCVC:RegisterClient>") + kClientInfo + "</GCVC:RegisterClient>",
     "<BoolReturnValue xsi:type=\"BoolReturnValue\"><mLngError>s 15000013 0</mLngError><mTranslatedError>No "
     "answer</mTranslatedError><mBool>false</mBool></BoolReturnValue>"},
    {"UnregisterClient", std::string("<GCVC:UnregisterClient>") + kClientInfo + "</GCVC:UnregisterClient>",
     "<GCVC:UnregisterClientResponse><outResult>0</outResult></GCVC:UnregisterClientResponse>"},
    {"SubscribeToFileType",
     "<GCVC:SubscribeToFileType><inInfo><mClientInfo><mUserName>bob</mUserName></mClientInfo><mFileType>"
     "eFileType-VSC</mFileType></inInfo></GCVC:SubscribeToFileType>",
     "<BoolReturnValue xsi:type=\"BoolReturnValue\"><mLngError>s 15000013 0</mLngError><mTranslatedError>No "
     "answer</mTranslatedError><mBool>false</mBool></BoolReturnValue>"},
    {"CheckStatus", std::string("<GCVC:CheckStatus>") + kClientInfo + "</GCVC:CheckStatus>",
     "<GCVC:CheckStatusResponse><outResult>eCheckStatus-DoReconnect</outResult></GCVC:CheckStatusResponse>"},
};

TEST_F(QCSynchronizeServiceWireTest, EveryOperationAnswersInItsWireForm)
{
    for (const OperationRow& row : kOperationRows)
    {
        SCOPED_TRACE(row.call);
        // A new service for each row keeps the expected number of calls at exactly one.
        RecordingSyncService service;
        Fill(service);
        // Starts at a value other than success, so the 0 expected below has to come from serve().
        int result = -1;
        std::string answer = ServeRaw(service, MakeSyncRequest(row.request), &result);
        EXPECT_EQ(kOK, GetStatusLine(answer));
        EXPECT_EQ("close", soaptest::GetHeader(answer, "Connection"));
        EXPECT_EQ(kEnvelopeStart, soaptest::GetStartTag(answer, "SOAP-ENV:Envelope"));
        EXPECT_EQ(kBodyStart, soaptest::GetStartTag(answer, "SOAP-ENV:Body"));
        EXPECT_EQ(row.answer, GetSoapBodyContent(answer));
        // Must stop the test on failure, because the next line reads the first element.
        ASSERT_EQ(1u, service.mCalls.size());
        EXPECT_EQ(row.call, service.mCalls[0]);
        EXPECT_EQ(0, result);
    }
}

TEST_F(QCSynchronizeServiceWireTest, UntouchedResultsAnswerTheirDefaults)
{
    mService.mSetPong = false;
    EXPECT_EQ("<GCVC:PingResponse><outPong>eControl-NoAnswer</outPong></GCVC:PingResponse>",
              GetSoapBodyContent(Serve("<GCVC:Ping/>")));

    RecordingSyncService status;
    // 7 stands for a status without a name: the answer then carries the bare number instead of a
    // text such as eCheckStatus-DoReconnect. The request also has no inInfo, and is served all the
    // same.
    status.mCheckStatus = static_cast<GCVCServiceSoap::CheckStatusEnum>(7);
    EXPECT_EQ("<GCVC:CheckStatusResponse><outResult>7</outResult></GCVC:CheckStatusResponse>",
              GetSoapBodyContent(ServeRaw(status, MakeSyncRequest("<GCVC:CheckStatus/>"))));

    // Not filled, so both version numbers are answered as 0 rather than left out.
    RecordingSyncService version;
    EXPECT_EQ("<VersionRV xsi:type=\"VersionRV\"><mException/><mExceptionID/><mMajor>0</mMajor><mMinor>0</"
              "mMinor></VersionRV>",
              GetSoapBodyContent(ServeRaw(version, MakeSyncRequest("<GCVC:GetVersion/>"))));
}

TEST_F(QCSynchronizeServiceWireTest, OperationsSeeTheRequestParameters)
{
    ASSERT_EQ(kOK, GetStatusLine(Serve(kOperationRows[7].request)));
    const GCVCServiceSoap::ClientInfo& client = mService.mClientArgument;
    EXPECT_EQ("bob", client.mUserName);
    EXPECT_EQ(1, client.mMajorVersion);
    EXPECT_EQ(2, client.mMinorVersion);
    EXPECT_EQ("http://127.0.0.1", client.mURL);
    EXPECT_EQ(41700, client.mPort);
    EXPECT_EQ("desk", client.mAdditionalClientInfo);
    EXPECT_EQ("enUS", client.mLanguageCode);

    RecordingSyncService restricted;
    ASSERT_EQ(kOK, GetStatusLine(ServeRaw(restricted, MakeSyncRequest(kOperationRows[3].request))));
    // Texts are recorded in parameter order, so swapped arguments would fail here even though both
    // values arrived.
    EXPECT_EQ((std::vector<std::string>{"bob", "Workspaces"}), restricted.mTexts);

    RecordingSyncService translate;
    ASSERT_EQ(kOK, GetStatusLine(ServeRaw(translate, MakeSyncRequest(kOperationRows[5].request))));
    EXPECT_EQ((std::vector<std::string>{"15000013", "enUS"}), translate.mTexts);
}

// The file type of a subscription as the operation sees it, or the answer's
// status line when it was not called.
struct FileTypeRow
{
    // Placed as it stands inside inInfo; the empty text leaves the element out altogether.
    const char* text;
    bool served;
    // Numeric value expected in the operation's argument; ignored when the row is not served.
    int value;
};

TEST_F(QCSynchronizeServiceWireTest, FileTypeReadsNamesAndAnyNumber)
{
    // Names must match exactly, including case and prefix, while a plain number is taken as it is,
    // even -1. A missing or empty element gives 0. Trailing characters, as in 12x, refuse the
    // request, and so does an xsi:type of xsd:int, although its content 3 would be a valid number.
    const FileTypeRow rows[] = {
        {"<mFileType>eFileType-VSC</mFileType>", true, 12},
        {"<mFileType>eFileType-VTO</mFileType>", true, 7},
        {"<mFileType>13</mFileType>", true, 13},
        {"<mFileType>-1</mFileType>", true, -1},
        {"<mFileType></mFileType>", true, 0},
        {"<mFileType/>", true, 0},
        {"", true, 0},
        {"<mFileType>efiletype-vsc</mFileType>", false, 0},
        {"<mFileType>VSC</mFileType>", false, 0},
        {"<mFileType>12x</mFileType>", false, 0},
        {"<mFileType xsi:type=\"xsd:int\">3</mFileType>", false, 0},
    };
    for (const FileTypeRow& row : rows)
    {
        SCOPED_TRACE(row.text);
        RecordingSyncService service;
        service.mSubscriptionArgument.mFileType = GCVCServiceSoap::eFileType_TXT;
        std::string answer =
            ServeRaw(service, MakeSyncRequest(std::string("<GCVC:SubscribeToFileType><inInfo>") + row.text +
                                              "</inInfo></GCVC:SubscribeToFileType>"));
        if (row.served)
        {
            EXPECT_EQ(kOK, GetStatusLine(answer));
            ASSERT_EQ(1u, service.mCalls.size());
            EXPECT_EQ(row.value, static_cast<int>(service.mSubscriptionArgument.mFileType));
        }
        else
        {
            EXPECT_EQ(kServerError, GetStatusLine(answer));
            // The Client code puts the failure on the request: it is refused while being read,
            // before the operation could run.
            EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>"));
            EXPECT_TRUE(service.mCalls.empty());
        }
    }
}

TEST_F(QCSynchronizeServiceWireTest, MissingOrEmptyNumbersReadAsZero)
{
    // Four ways of giving no number: no element, a self-closed one, an empty one and one holding a
    // blank.
    for (const char* port : {"", "<mPort/>", "<mPort></mPort>", "<mPort> </mPort>"})
    {
        SCOPED_TRACE(port);
        RecordingSyncService service;
        // Preset to 99 so that the expected 0 proves the argument was replaced and not just left
        // at its initial value.
        service.mClientArgument.mPort = 99;
        // The unknown element with a child of its own must be skipped whole, without disturbing
        // the members read before it.
        std::string answer = ServeRaw(
            service,
            MakeSyncRequest(std::string("<GCVC:RegisterClient><inInfo><mUserName>bob</mUserName>") + port +
                            "<mUnknown><deep>1</deep></mUnknown></inInfo></GCVC:RegisterClient>"));
        EXPECT_EQ(kOK, GetStatusLine(answer));
        ASSERT_EQ(1u, service.mCalls.size());
        EXPECT_EQ(0, service.mClientArgument.mPort);
        EXPECT_EQ("bob", service.mClientArgument.mUserName);
    }
    // Only absent digits are forgiven: 41x is neither read as 41 nor as 0, but refuses the whole
    // request.
    std::string answer =
        Serve("<GCVC:RegisterClient><inInfo><mPort>41x</mPort></inInfo></GCVC:RegisterClient>");
    EXPECT_EQ(kServerError, GetStatusLine(answer));
    EXPECT_TRUE(mService.mCalls.empty());
}

TEST_F(QCSynchronizeServiceWireTest, RepeatedParametersArriveInDocumentOrder)
{
    // No inFileTypes at all is a valid request and yields an empty list.
    EXPECT_EQ(kOK, GetStatusLine(Serve("<GCVC:GetListOfFilesToSync><inUserName>bob</inUserName>"
                                       "</GCVC:GetListOfFilesToSync>")));
    EXPECT_TRUE(mService.mFileTypes.empty());

    // The user name stands between the first and second file type, so the entries have to be
    // collected across another parameter: a, b, c in the list and bob as the only text.
    RecordingSyncService three;
    EXPECT_EQ(kOK,
              GetStatusLine(ServeRaw(
                  three, MakeSyncRequest("<GCVC:GetListOfFilesToSync><inFileTypes><mExtension>a</mExtension>"
                                         "</inFileTypes><inUserName>bob</inUserName><inFileTypes><mExtension>"
                                         "b</mExtension></inFileTypes><inFileTypes><mExtension>c</mExtension>"
                                         "</inFileTypes></GCVC:GetListOfFilesToSync>"))));
    ASSERT_EQ(3u, three.mFileTypes.size());
    EXPECT_EQ("a", three.mFileTypes[0].mExtension);
    EXPECT_EQ("b", three.mFileTypes[1].mExtension);
    EXPECT_EQ("c", three.mFileTypes[2].mExtension);
    EXPECT_EQ((std::vector<std::string>{"bob"}), three.mTexts);

    // The same rule one level deeper, for a repeated member of a record: mFileType separates the
    // two mFileInfo entries, and both must survive in order.
    RecordingSyncService interleaved;
    EXPECT_EQ(kOK,
              GetStatusLine(ServeRaw(
                  interleaved, MakeSyncRequest("<GCVC:SubscribeToFileType><inInfo><mFileInfo><mFilePath>1</"
                                               "mFilePath></mFileInfo><mFileType>eFileType-TXT</mFileType>"
                                               "<mFileInfo><mFilePath>2</mFilePath></mFileInfo></inInfo>"
                                               "</GCVC:SubscribeToFileType>"))));
    const auto& files = interleaved.mSubscriptionArgument.mFileInfo;
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ("1", files[0].mFilePath);
    EXPECT_EQ("2", files[1].mFilePath);
    EXPECT_EQ(GCVCServiceSoap::eFileType_TXT, interleaved.mSubscriptionArgument.mFileType);
}

TEST_F(QCSynchronizeServiceWireTest, MembersReadInAnyOrder)
{
    // mCreator comes before mExtension, and mFileType before mServerFileID, the reverse of the
    // order in which answers write them.
    EXPECT_EQ(kOK, GetStatusLine(
                       Serve("<GCVC:SyncFile><inFileInfo><mFileType><mCreator>C</mCreator><mExtension>"
                             "vsc</mExtension></mFileType><mServerFileID>id</mServerFileID><mServerFileID>"
                             "second</mServerFileID></inFileInfo></GCVC:SyncFile>")));
    EXPECT_EQ("C", mService.mFileInfoArgument.mFileType.mCreator);
    EXPECT_EQ("vsc", mService.mFileInfoArgument.mFileType.mExtension);
    // A member that holds a single value keeps its first occurrence; the later "second" is dropped
    // without a fault.
    EXPECT_EQ("id", mService.mFileInfoArgument.mServerFileID);
}

TEST_F(QCSynchronizeServiceWireTest, TextTravelsAsOneCharacterPerByte)
{
    // The wire column is the UTF-8 of the request, the bytes column what the operation receives.
    // Each character becomes one byte: C3 83 C2 A9 decodes to U+00C3 U+00A9 and arrives as C3 A9.
    // A character above U+00FF loses its high part, so U+0141 arrives as 41, the letter A.
    struct Row
    {
        const char* name;
        const char* wire;
        const char* bytes;
    } rows[] = {
        {"nil", "<mUserName xsi:nil=\"true\"/>", ""},
        {"U+00C3 U+00A9", "<mUserName>\xC3\x83\xC2\xA9</mUserName>", "\xC3\xA9"},
        {"U+0141 keeps its low byte", "<mUserName>\xC5\x81</mUserName>", "\x41"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RecordingSyncService service;
        // Lets the nil row show that xsi:nil clears the text instead of leaving the old one.
        service.mClientArgument.mUserName = "unset";
        EXPECT_EQ(kOK, GetStatusLine(
                           ServeRaw(service, MakeSyncRequest(std::string("<GCVC:CheckStatus><inInfo>") +
                                                             row.wire + "</inInfo></GCVC:CheckStatus>"))));
        EXPECT_EQ(row.bytes, service.mClientArgument.mUserName);
    }
    // The opposite direction: each byte of the result is written as a character of its own, so C3
    // A9 leaves as C3 83 C2 A9. Bytes sent and received this way survive the round trip.
    mService.mString.mString = "\xC3\xA9";
    EXPECT_NE(std::string::npos, Serve("<GCVC:SyncFile/>").find("<mString>\xC3\x83\xC2\xA9</mString>"));
}

// Builds the whole fault element with nothing after faultstring, so an answer that added a detail
// element would not match. The text is inserted unescaped and must already be in wire form.
std::string ExpectedFault(const char* code, const std::string& text)
{
    return std::string("<SOAP-ENV:Fault><faultcode>") + code + "</faultcode><faultstring>" + text +
           "</faultstring></SOAP-ENV:Fault>";
}

TEST_F(QCSynchronizeServiceWireTest, UnknownRequestsGetFaultsAndNoCall)
{
    struct Row
    {
        const char* name;
        // The complete HTTP message rather than body content, since the last row has to send a
        // document without an envelope.
        std::string request;
        std::string fault;
    } rows[] = {
        {"callback operation", MakeSyncRequest("<GCVCC:Update><inFilesToUpdate/></GCVCC:Update>"),
         ExpectedFault("SOAP-ENV:Client",
                       "Method 'GCVCC:Update' not implemented: method name or namespace not recognized")},
        {"right name, other namespace",
         MakeSyncRequest("<x:GetVersion xmlns:x=\"http://www.velmora.com/Other\"/>"),
         ExpectedFault("SOAP-ENV:Client",
                       "Method 'x:GetVersion' not implemented: method name or namespace not recognized")},
        {"body without envelope", soaptest::MakeHttpAnswer("POST / HTTP/1.1\r\nHost: 127.0.0.1", "<foo/>"),
         ExpectedFault("SOAP-ENV:Client",
                       "Validation constraint violation: tag name or namespace mismatch in element 'foo'")},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RecordingSyncService service;
        std::string answer = ServeRaw(service, row.request);
        EXPECT_EQ(kServerError, GetStatusLine(answer));
        EXPECT_EQ("close", soaptest::GetHeader(answer, "Connection"));
        // The fault repeats the element name with the prefix the sender chose, as in
        // 'x:GetVersion'.
        EXPECT_EQ(row.fault, GetSoapBodyContent(answer));
        EXPECT_TRUE(service.mCalls.empty());
    }
}

TEST_F(QCSynchronizeServiceWireTest, AnyPrefixBoundToTheServiceURIIsServed)
{
    // Matching goes by namespace URI, not by prefix: s is bound to the service's URI here. The
    // converse, a known name under another URI, is refused in the test above.
    std::string answer = Serve("<s:Ping xmlns:s=\"http://www.velmora.com/QCSynchronize\"/>");
    EXPECT_EQ(kOK, GetStatusLine(answer));
    ASSERT_EQ(1u, mService.mCalls.size());
    EXPECT_EQ("Ping", mService.mCalls[0]);
}

TEST_F(QCSynchronizeServiceWireTest, OneRequestPerConnection)
{
    std::string one = MakeSyncRequest("<GCVC:GetVersion/>");
    // Both requests go out back to back on one connection; the second must be neither answered nor
    // run.
    std::string answer = ServeRaw(mService, one + one);
    // With its trailing blank the text matches the start of a status line, so the count is the
    // number of answers.
    EXPECT_EQ(1, soaptest::CountOccurrences(answer, "HTTP/1.1 "));
    EXPECT_EQ(1u, mService.mCalls.size());
}

TEST_F(QCSynchronizeServiceWireTest, PeerClosingBeforeSendingCallsNothing)
{
    // Used directly because ServeRaw would send a request, and this peer must connect and close
    // without a byte.
    ServedConnection connection(mService);
    ASSERT_TRUE(connection.IsBound());
    soaptest::CloseSocket(soaptest::ConnectLoopback(connection.GetPort()));
    // The serving thread writes the accepted flag and the result without a lock, so they may only
    // be read after the join.
    connection.Join();
    // Needed beside the next check: the result starts out nonzero, so without this a failed accept
    // would pass as a failed serve().
    EXPECT_TRUE(connection.WasAccepted());
    EXPECT_NE(0, connection.GetResult());
    EXPECT_TRUE(mService.mCalls.empty());
}

TEST_F(QCSynchronizeServiceWireTest, ExceptionOfAnOperationBecomesAServerFault)
{
    // Both kinds of operation: an adapted one and a generated one.
    for (const char* request : {"<GCVC:GetVersion/>", "<GCVC:UnregisterClient/>"})
    {
        SCOPED_TRACE(request);
        RecordingSyncService service;
        // serve() runs on a std::thread, where an escaping exception would end the whole test
        // process. Reaching the checks below is therefore part of the result.
        service.mThrow = true;
        int result = 0;
        std::string answer = ServeRaw(service, MakeSyncRequest(request), &result);
        EXPECT_EQ(kServerError, GetStatusLine(answer));
        // Both operations must give the same fixed text, so nothing from the exception itself
        // appears in the fault.
        EXPECT_EQ(ExpectedFault("SOAP-ENV:Server", "Unsupported exception while handling server interface"),
                  GetSoapBodyContent(answer));
        EXPECT_NE(0, result);
    }
}

TEST_F(QCSynchronizeServiceWireTest, FailedOperationSendsAFaultInsteadOfItsResult)
{
    // One operation with a bare class result and one with a response wrapper, as the two forms are
    // written differently.
    for (const char* request : {"<GCVC:GetVersion/>", "<GCVC:Ping/>"})
    {
        SCOPED_TRACE(request);
        RecordingSyncService service;
        // The operation returns an error without throwing; its status alone must keep the result
        // off the wire.
        service.mStatus = SOAP_FAULT;
        std::string answer = ServeRaw(service, MakeSyncRequest(request));
        EXPECT_EQ(kServerError, GetStatusLine(answer));
        EXPECT_EQ(std::string::npos, answer.find("VersionRV"));
        EXPECT_EQ(std::string::npos, answer.find("PingResponse"));
        EXPECT_NE(std::string::npos, answer.find("<SOAP-ENV:Fault>"));
    }
}

TEST_F(QCSynchronizeServiceWireTest, MessageOverTheSizeLimitIsRefused)
{
    // Pins the limit that a newly built service has, 16 MiB or 16777216 bytes, before the test
    // replaces it.
    EXPECT_EQ(16u * 1024u * 1024u, mService.recv_maxlength);
    // Lowered so that 8192 blanks are enough to exceed it. The padding sits inside the Ping
    // element, so the request is well formed and only its size can refuse it.
    mService.recv_maxlength = 4096;
    std::string padding(8192, ' ');
    int result = 0;
    std::string answer =
        ServeRaw(mService, MakeSyncRequest("<GCVC:Ping>" + padding + "</GCVC:Ping>"), &result);
    EXPECT_NE(0, result);
    EXPECT_TRUE(mService.mCalls.empty());
    // Only a success is ruled out: the check also holds when the connection closes with no answer
    // at all.
    EXPECT_EQ(std::string::npos, answer.find(kOK));
}

} // namespace

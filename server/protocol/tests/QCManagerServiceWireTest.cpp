/*
 * Pins down what the management service accepts and answers at the level of HTTP text. Requests
 * are served by a RecordingManagerService, over a connection or from memory streams; the answer is
 * then taken apart and compared, and mCalls tells which operations ran. Fill loads the answers
 * that kOperationRows expects, and later tests reuse rows of that table by index. Tests of refused
 * input also check that no operation was called.
 */
#include "support/RecordingManagerService.h"
#include "support/ServeOnce.h"

#include "protocol/testsupport/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>
#include <string>

using soaptest::GetSoapBodyContent;
using soaptest::GetStatusLine;
using soaptest::MakeSoapRequest;

namespace
{

const char kOK[] = "HTTP/1.1 200 OK";
const char kServerError[] = "HTTP/1.1 500 Internal Server Error";

GCVAServiceSoap::User MakeUser(const char* logon, const char* display)
{
    GCVAServiceSoap::User user;
    user.mLogonName = logon;
    user.mDisplayName = display;
    return user;
}

class QCManagerServiceWireTest : public ::testing::Test
{
protected:
    void SetUp() override { Fill(mService); }

    // Static, so that a test which makes a service of its own can fill it too. These values
    // reappear in the answers of kOperationRows and have to change together with them. mReturnVal
    // is not set here; the SetPreferences row expects 0 for it.
    static void Fill(RecordingManagerService& service)
    {
        service.mUserList.mUsers = {MakeUser("BOB", "Bob B"), MakeUser("ANN", "Ann")};
        // Set without a user, so the AddUser row shows an error text next to a user whose two
        // members are empty.
        service.mUser.mError = "s 5206001 1 S 3 bob";
        // One list answers RemoveUser, GetGroupIds and RemoveGroup, and the text below answers
        // GetGroupName, AddGroup, DuplicateGroup and GetSupportInfo.
        service.mStringList.mStringList = {"g1", "g2"};
        service.mString.mString = "Team";
        // mIncludeGroups, mExcludeUsers and mExcludeGroups stay empty, and the GetGroupInfo answer
        // accordingly has no element for them.
        GCVAServiceSoap::GroupInfo& group = service.mGroupInfo.mGroupInfo;
        group.mGroupId = "id1";
        group.mGroupName = "Team";
        group.mIncludeOption = 1;
        group.mIncludeUsers = {MakeUser("BOB", "Bob B")};
        group.mDatabasePaths = {"/srv/a"};
        group.mRestrictedPresetTypes = {"Workspaces"};
        service.mLngString.mLngString = "s 5206018 0";
        GCVAServiceSoap::ConnectionInfo connection;
        connection.mUserName = "bob";
        connection.mIPAddress = "10.0.0.2";
        connection.mConnected.mDateTime = "D:20261217230509Z";
        connection.mHasDisconnected = true;
        connection.mDisconnected.mDateTime = "D:20261217231000Z";
        connection.mAdditionalClientInfo = "desk";
        service.mConnections.mList = {connection};
        service.mVersion.mMajor = 26;
        service.mVersion.mMinor = 1100;
        service.mHostInfo.mPort = 41600;
        service.mHostInfo.mHostname = "host";
        service.mHostInfo.mIP = "127.0.0.1";
        service.mPreferences.mWatchDatabases = true;
        service.mPreferences.mWatchDatabasesInterval = 5;
        service.mPreferences.mCleanConnections = false;
        service.mPreferences.mCleanConnectionInterval = 30;
    }

    // The content is wrapped in an envelope before it is sent. result may be left out when a test
    // does not look at the outcome of serving.
    std::string Serve(const std::string& bodyContent, int* result = nullptr)
    {
        return ServeRaw(mService, MakeSoapRequest(bodyContent), result);
    }

    RecordingManagerService mService;
};

// Start tags are compared as whole strings, so the order of the namespace declarations counts too.
const char kEnvelopeStart[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:GCVAS=\"http://www.velmora.com/QCManager\">";
const char kBodyStart[] =
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// call is the name the service records in mCalls; request and answer are the contents of the SOAP
// body without the envelope.
struct OperationRow
{
    const char* call;
    const char* request;
    const char* answer;
};

// Rows are also used by position: 1, 2, 4, 6, 10 and 16 in OperationsSeeTheRequestParameters and
// 13 in ServesFromMemoryStreams. A new row therefore belongs at the end. An answer is the record
// itself without a response element around it, except for SetPreferences, whose value sits in
// SetPreferencesResponse. ReturnValue, Version and HostInfo are written without xsi:type, the
// other records with it.
const OperationRow kOperationRows[] = {
    {"GetUserNames", "<GCVAS:GetUserNames/>",
     "<UserListRV xsi:type=\"UserListRV\"><mError/><mUsers><mLogonName>BOB</mLogonName><mDisplayName>Bob "
     "B</mDisplayName></mUsers><mUsers><mLogonName>ANN</mLogonName><mDisplayName>Ann</mDisplayName></"
     "mUsers></"
     "UserListRV>"},
    {"AddUser", "<GCVAS:AddUser><inUserName>bob</inUserName></GCVAS:AddUser>",
     "<UserRV xsi:type=\"UserRV\"><mError>s 5206001 1 S 3 "
     "bob</mError><mUser><mLogonName/><mDisplayName/></mUser></UserRV>"},
    {"RemoveUser",
     "<GCVAS:RemoveUser><inUser><mLogonName>BOB</mLogonName><mDisplayName>Bob "
     "B</mDisplayName></inUser></GCVAS:RemoveUser>",
     "<StringListRV xsi:type=\"StringListRV\"><mError/><mStringList>g1</mStringList><mStringList>g2</"
     "mStringList></StringListRV>"},
    {"GetGroupIds", "<GCVAS:GetGroupIds></GCVAS:GetGroupIds>",
     "<StringListRV xsi:type=\"StringListRV\"><mError/><mStringList>g1</mStringList><mStringList>g2</"
     "mStringList></StringListRV>"},
    {"GetGroupName", "<GCVAS:GetGroupName><inGroupId>id1</inGroupId></GCVAS:GetGroupName>",
     "<StringRV xsi:type=\"StringRV\"><mError/><mString>Team</mString></StringRV>"},
    {"GetGroupInfo", "<GCVAS:GetGroupInfo><inGroupId>id1</inGroupId></GCVAS:GetGroupInfo>",
     "<GroupInfoRV "
     "xsi:type=\"GroupInfoRV\"><mError/><mGroupInfo><mGroupId>id1</mGroupId><mGroupName>Team</"
     "mGroupName><mIncludeOption>1</mIncludeOption><mIncludeUsers><mLogonName>BOB</"
     "mLogonName><mDisplayName>Bob "
     "B</mDisplayName></mIncludeUsers><mDatabasePaths>/srv/a</"
     "mDatabasePaths><mRestrictedPresetTypes>Workspaces</"
     "mRestrictedPresetTypes></mGroupInfo></GroupInfoRV>"},
    {"UpdateGroupInfo",
     "<GCVAS:UpdateGroupInfo><inGroupInfo><mGroupId>id1</mGroupId><mGroupName>Team</mGroupName></"
     "inGroupInfo></"
     "GCVAS:UpdateGroupInfo>",
     "<ReturnValue><mError/></ReturnValue>"},
    {"AddGroup",
     "<GCVAS:AddGroup><inGroupInfo><mGroupId></mGroupId><mGroupName>New</mGroupName></inGroupInfo></"
     "GCVAS:AddGroup>",
     "<StringRV xsi:type=\"StringRV\"><mError/><mString>Team</mString></StringRV>"},
    {"DuplicateGroup", "<GCVAS:DuplicateGroup><inGroupId>id1</inGroupId></GCVAS:DuplicateGroup>",
     "<StringRV xsi:type=\"StringRV\"><mError/><mString>Team</mString></StringRV>"},
    {"RemoveGroup", "<GCVAS:RemoveGroup><inGroupId>id1</inGroupId></GCVAS:RemoveGroup>",
     "<StringListRV xsi:type=\"StringListRV\"><mError/><mStringList>g1</mStringList><mStringList>g2</"
     "mStringList></StringListRV>"},
    {"CheckPath", "<GCVAS:CheckPath><inPath>/srv/a</inPath></GCVAS:CheckPath>",
     "<LngStringRV xsi:type=\"LngStringRV\"><mError/><mLngString>s 5206018 0</mLngString></LngStringRV>"},
    {"GetRecentSynchronize", "<GCVAS:GetRecentSynchronize/>",
     "<ConnectionInfoListRV "
     "xsi:type=\"ConnectionInfoListRV\"><mError/><mList><mUserName>bob</mUserName><mIPAddress>10.0.0.2</"
     "mIPAddress><mConnected><mDateTime>D:20261217230509Z</mDateTime></mConnected><mHasDisconnected>true</"
     "mHasDisconnected><mDisconnected><mDateTime>D:20261217231000Z</mDateTime></"
     "mDisconnected><mAdditionalClientInfo>desk</mAdditionalClientInfo></mList></ConnectionInfoListRV>"},
    {"GetSupportInfo", "<GCVAS:GetSupportInfo/>",
     "<StringRV xsi:type=\"StringRV\"><mError/><mString>Team</mString></StringRV>"},
    {"GetVersion", "<GCVAS:GetVersion/>", "<Version><mMajor>26</mMajor><mMinor>1100</mMinor></Version>"},
    {"GetSyncServerHostInfo", "<GCVAS:GetSyncServerHostInfo/>",
     "<HostInfo><mPort>41600</mPort><mHostname>host</mHostname><mIP>127.0.0.1</mIP></HostInfo>"},
    {"GetPreferences", "<GCVAS:GetPreferences/>",
     "<Preferences "
     "xsi:type=\"Preferences\"><mError/><mWatchDatabases>true</"
     "mWatchDatabases><mWatchDatabasesInterval>5</mWatchDatabasesInterval><mCleanConnections>false</"
     "mCleanConnections><mCleanConnectionInterval>30</mCleanConnectionInterval></Preferences>"},
    {"SetPreferences",
     "<GCVAS:SetPreferences><inPreferences xsi:type=\"Preferences\"><mError/><mWatchDatabases>true</"
     "mWatchDatabases><mWatchDatabasesInterval>5</mWatchDatabasesInterval><mCleanConnections>1</"
     "mCleanConnections><mCleanConnectionInterval>30</mCleanConnectionInterval></inPreferences></"
     "GCVAS:SetPreferences>",
     "<GCVAS:SetPreferencesResponse><outReturnVal>0</outReturnVal></GCVAS:SetPreferencesResponse>"},
};

TEST_F(QCManagerServiceWireTest, EveryOperationAnswersItsRecordBare)
{
    for (const OperationRow& row : kOperationRows)
    {
        SCOPED_TRACE(row.call);
        // A service per row keeps mCalls down to the single call of this row, so the count of 1
        // below holds for each of them.
        RecordingManagerService service;
        Fill(service);
        int result = -1;
        std::string answer = ServeRaw(service, MakeSoapRequest(row.request), &result);
        EXPECT_EQ(kOK, GetStatusLine(answer));
        EXPECT_EQ("close", soaptest::GetHeader(answer, "Connection"));
        EXPECT_EQ(kEnvelopeStart, soaptest::GetStartTag(answer, "SOAP-ENV:Envelope"));
        EXPECT_EQ(kBodyStart, soaptest::GetStartTag(answer, "SOAP-ENV:Body"));
        EXPECT_EQ(row.answer, GetSoapBodyContent(answer));
        ASSERT_EQ(1u, service.mCalls.size());
        EXPECT_EQ(row.call, service.mCalls[0]);
        EXPECT_EQ(0, result);
    }
}

TEST_F(QCManagerServiceWireTest, OperationsSeeTheRequestParameters)
{
    // Returns the service itself so that its recorded arguments can be read after serving. The
    // check inside is an EXPECT, because ASSERT would not compile in a lambda that returns a
    // value.
    auto serve = [](const char* request)
    {
        auto service = std::make_unique<RecordingManagerService>();
        EXPECT_EQ(kOK, GetStatusLine(ServeRaw(*service, MakeSoapRequest(request))));
        return service;
    };
    // The temporary service lives until the comparison is done. Where several members are checked,
    // it is kept in a variable instead.
    EXPECT_EQ("bob", serve(kOperationRows[1].request)->mTextArgument);
    auto removed = serve(kOperationRows[2].request);
    EXPECT_EQ("BOB", removed->mUserArgument.mLogonName);
    EXPECT_EQ("Bob B", removed->mUserArgument.mDisplayName);
    EXPECT_EQ("id1", serve(kOperationRows[4].request)->mTextArgument);
    EXPECT_EQ("/srv/a", serve(kOperationRows[10].request)->mTextArgument);
    auto updated = serve(kOperationRows[6].request);
    EXPECT_EQ("id1", updated->mGroupArgument.mGroupId);
    EXPECT_EQ("Team", updated->mGroupArgument.mGroupName);
    auto preferences = serve(kOperationRows[16].request);
    EXPECT_TRUE(preferences->mPreferencesArgument.mWatchDatabases);
    EXPECT_EQ(5, preferences->mPreferencesArgument.mWatchDatabasesInterval);
    // The request spells this flag 1 and mWatchDatabases true; both read as true.
    EXPECT_TRUE(preferences->mPreferencesArgument.mCleanConnections);
    EXPECT_EQ(30, preferences->mPreferencesArgument.mCleanConnectionInterval);
}

std::string FaultOf(const std::string& answer)
{
    return soaptest::GetSoapBodyContent(answer);
}

// text is inserted unescaped, so it has to be given as it appears on the wire.
std::string ExpectedFault(const char* code, const std::string& text)
{
    return std::string("<SOAP-ENV:Fault><faultcode>") + code + "</faultcode><faultstring>" + text +
           "</faultstring></SOAP-ENV:Fault>";
}

TEST_F(QCManagerServiceWireTest, BrokenRequestsGetFaultsAndNoCall)
{
    // The first two rows fail when the operation is looked up, where name and namespace both have
    // to match and the text quotes the tag with the client's own prefix. The third fails while a
    // parameter is read, as yes is not a boolean. The last has no envelope around its content. All
    // four are blamed on the sender with the code SOAP-ENV:Client, yet travel with status 500.
    struct Row
    {
        const char* name;
        std::string request;
        std::string fault;
    } rows[] = {
        {"unknown operation", MakeSoapRequest("<GCVAS:GetVersionX/>"),
         ExpectedFault(
             "SOAP-ENV:Client",
             "Method 'GCVAS:GetVersionX' not implemented: method name or namespace not recognized")},
        {"right name, other namespace",
         MakeSoapRequest("<x:GetVersion xmlns:x=\"http://www.velmora.com/Other\"/>"),
         ExpectedFault("SOAP-ENV:Client",
                       "Method 'x:GetVersion' not implemented: method name or namespace not recognized")},
        {"flag that does not parse",
         MakeSoapRequest("<GCVAS:SetPreferences><inPreferences><mWatchDatabases>yes</mWatchDatabases></"
                         "inPreferences></GCVAS:SetPreferences>"),
         ExpectedFault("SOAP-ENV:Client", "Validation constraint violation: invalid value in element "
                                          "'mWatchDatabases'")},
        {"body without envelope", soaptest::MakeHttpAnswer("POST / HTTP/1.1\r\nHost: 127.0.0.1", "<foo/>"),
         ExpectedFault("SOAP-ENV:Client",
                       "Validation constraint violation: tag name or namespace mismatch in "
                       "element 'foo'")},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RecordingManagerService service;
        std::string answer = ServeRaw(service, row.request);
        EXPECT_EQ(kServerError, GetStatusLine(answer));
        EXPECT_EQ("close", soaptest::GetHeader(answer, "Connection"));
        EXPECT_EQ(row.fault, FaultOf(answer));
        EXPECT_TRUE(service.mCalls.empty());
    }
}

// The prefix m is not the GCVAS of the other requests; the namespace it is bound to decides, as
// the row with another namespace above shows from the other side.
TEST_F(QCManagerServiceWireTest, AnyPrefixBoundToTheServiceURIIsServed)
{
    std::string answer = Serve(
        "<m:AddUser xmlns:m=\"http://www.velmora.com/QCManager\"><inUserName>ann</inUserName></m:AddUser>");
    EXPECT_EQ(kOK, GetStatusLine(answer));
    ASSERT_EQ(1u, mService.mCalls.size());
    EXPECT_EQ("AddUser", mService.mCalls[0]);
    EXPECT_EQ("ann", mService.mTextArgument);
}

TEST_F(QCManagerServiceWireTest, MissingParameterKeepsItsDefault)
{
    // The marker tells an operation that recorded an empty argument from one that recorded
    // nothing.
    mService.mTextArgument = "unset";
    EXPECT_EQ(kOK, GetStatusLine(Serve("<GCVAS:AddUser/>")));
    ASSERT_EQ(1u, mService.mCalls.size());
    EXPECT_EQ("", mService.mTextArgument);
}

TEST_F(QCManagerServiceWireTest, RepeatedMembersArriveInDocumentOrder)
{
    // The mIncludeGroups element stands between the users, so entries of a list need not be
    // adjacent to be collected: A, B and C keep their order.
    EXPECT_EQ(
        kOK,
        GetStatusLine(Serve(
            "<GCVAS:AddGroup><inGroupInfo><mGroupName>G</mGroupName>"
            "<mIncludeUsers><mLogonName>A</mLogonName></mIncludeUsers><mIncludeGroups>staff</mIncludeGroups>"
            "<mIncludeUsers><mLogonName>B</mLogonName></mIncludeUsers>"
            "<mIncludeUsers><mLogonName>C</mLogonName></mIncludeUsers></inGroupInfo></GCVAS:AddGroup>")));
    const GCVAServiceSoap::GroupInfo& group = mService.mGroupArgument;
    ASSERT_EQ(3u, group.mIncludeUsers.size());
    EXPECT_EQ("A", group.mIncludeUsers[0].mLogonName);
    EXPECT_EQ("B", group.mIncludeUsers[1].mLogonName);
    EXPECT_EQ("C", group.mIncludeUsers[2].mLogonName);
    EXPECT_EQ(std::vector<std::string>{"staff"}, group.mIncludeGroups);
    EXPECT_TRUE(group.mExcludeUsers.empty());
}

TEST_F(QCManagerServiceWireTest, OneRequestPerConnection)
{
    std::string one = MakeSoapRequest("<GCVAS:GetVersion/>");
    // Both requests arrive on one connection. The second is left unanswered, in line with the
    // Connection: close header of the answers.
    std::string answer = ServeRaw(mService, one + one);
    EXPECT_EQ(1, soaptest::CountOccurrences(answer, "HTTP/1.1 "));
    EXPECT_EQ(1u, mService.mCalls.size());
}

TEST_F(QCManagerServiceWireTest, PeerClosingBeforeSendingCallsNothing)
{
    ServedConnection connection(mService);
    ASSERT_TRUE(connection.IsBound());
    soaptest::CloseSocket(soaptest::ConnectLoopback(connection.GetPort()));
    // The results are read after Join, when serving is over. WasAccepted shows that the nonzero
    // result comes from the empty connection and not from a failed accept.
    connection.Join();
    EXPECT_TRUE(connection.WasAccepted());
    EXPECT_NE(0, connection.GetResult());
    EXPECT_TRUE(mService.mCalls.empty());
}

TEST_F(QCManagerServiceWireTest, TextTravelsAsOneCharacterPerByte)
{
    // "é" in UTF-8 (C3 A9) travels as the two characters U+00C3 U+00A9.
    mService.mUser.mError.clear();
    // Checks the answer direction, where two bytes in memory become four on the wire. The request
    // below goes the other way, from C3 83 C2 A9 to C3 A9.
    mService.mUser.mUser.mDisplayName = "\xC3\xA9";
    std::string answer = Serve("<GCVAS:AddUser><inUserName>\xC3\x83\xC2\xA9</inUserName></GCVAS:AddUser>");
    EXPECT_EQ("\xC3\xA9", mService.mTextArgument);
    EXPECT_NE(std::string::npos, answer.find("<mDisplayName>\xC3\x83\xC2\xA9</mDisplayName>"));
}

TEST_F(QCManagerServiceWireTest, ExceptionOfAnOperationBecomesAServerFault)
{
    mService.mThrow = true;
    // Starts at 0, the value for success, so the nonzero check below cannot pass untouched.
    int result = 0;
    std::string answer = Serve("<GCVAS:GetVersion/>", &result);
    EXPECT_EQ(kServerError, GetStatusLine(answer));
    EXPECT_EQ(ExpectedFault("SOAP-ENV:Server", "Unsupported exception while handling server interface"),
              FaultOf(answer));
    EXPECT_NE(0, result);
}

TEST_F(QCManagerServiceWireTest, FailedOperationSendsAFaultInsteadOfItsRecord)
{
    // Makes the operation report failure by its status instead of by an exception. The list that
    // Fill prepared must not be sent then, not even in part.
    mService.mStatus = SOAP_FAULT;
    std::string answer = Serve("<GCVAS:GetGroupIds/>");
    EXPECT_EQ(kServerError, GetStatusLine(answer));
    EXPECT_EQ(std::string::npos, answer.find("StringListRV"));
    EXPECT_NE(std::string::npos, answer.find("<SOAP-ENV:Fault>"));
}

TEST_F(QCManagerServiceWireTest, MessageOverTheSizeLimitIsRefused)
{
    EXPECT_EQ(16u * 1024u * 1024u, mService.recv_maxlength);
    // The same rule on a smaller scale: a request longer than the limit is
    // dropped without an operation running.
    mService.recv_maxlength = 4096;
    // The 8192 spaces alone are twice the limit of 4096. The request is otherwise well formed, so
    // its size is the reason for the failure.
    std::string padding(8192, ' ');
    int result = 0;
    std::string answer =
        ServeRaw(mService, MakeSoapRequest("<GCVAS:GetVersion>" + padding + "</GCVAS:GetVersion>"), &result);
    EXPECT_NE(0, result);
    EXPECT_TRUE(mService.mCalls.empty());
    EXPECT_EQ(std::string::npos, answer.find(kOK));
}

// The five values are a negative number, one beyond 32 bits, one just above the limit of 16777216
// bytes, a number with trailing letters and an empty value. Each has to end in SOAP_LENGTH without
// an operation running.
TEST_F(QCManagerServiceWireTest, ContentLengthThatIsNoSizeIsRefused)
{
    // The runtime would size a buffer by a negative length read as unsigned,
    // or by any length the peer announces.
    for (const char* length : {"-28", "99999999999", "17000000", "12abc", ""})
    {
        SCOPED_TRACE(length);
        RecordingManagerService service;
        std::string request = std::string("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                                          "Content-Length: ") +
                              length + "\r\n\r\n<SOAP-ENV:Envelope";
        int result = 0;
        std::string answer = ServeRaw(service, request, &result);
        EXPECT_EQ(SOAP_LENGTH, result);
        EXPECT_TRUE(service.mCalls.empty());
        EXPECT_EQ(std::string::npos, answer.find(kOK));
    }
}

TEST_F(QCManagerServiceWireTest, StatusLineInPlaceOfTheRequestLineIsRefused)
{
    // The runtime reads the body of such a message into memory as it does
    // for an answer's error, sized by what the peer sent.
    for (const char* head : {"th 417\r\ncontentmLength:-28\r\n\r\n<\xC6", "HTTP/1.1 500 Oops\r\n\r\n<x/>",
                             "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<x/>"})
    {
        SCOPED_TRACE(head);
        RecordingManagerService service;
        std::istringstream in(head);
        std::ostringstream out;
        // gSOAP reads from is and writes to os in place of a socket, so serve can be called
        // directly with no connection.
        service.is = &in;
        service.os = &out;
        // A first line that is not a request line stops the message before an operation is chosen
        // and is answered with 405.
        EXPECT_EQ(SOAP_HTTP_METHOD, service.serve());
        EXPECT_TRUE(service.mCalls.empty());
        EXPECT_EQ("HTTP/1.1 405 Method Not Allowed", GetStatusLine(out.str()));
        // Frees what the context allocated for the message while both streams still exist; they
        // are declared after service and so are destroyed before it.
        service.destroy();
    }
}

TEST_F(QCManagerServiceWireTest, ServesFromMemoryStreams)
{
    std::istringstream in(MakeSoapRequest("<GCVAS:GetVersion/>"));
    std::ostringstream out;
    mService.is = &in;
    mService.os = &out;
    EXPECT_EQ(0, mService.serve());
    EXPECT_EQ(kOK, GetStatusLine(out.str()));
    // Row 13 is GetVersion: the answer written to a stream must equal the one the table expects
    // over a connection.
    EXPECT_EQ(kOperationRows[13].answer, GetSoapBodyContent(out.str()));
    mService.destroy();
}

} // namespace

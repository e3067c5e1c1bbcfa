/*
 * Runs the management client proxy against a loopback server that serves canned answers. A table
 * pairs each answer body with a lambda that makes one proxy call and flattens status and fields
 * into a string, so a single loop can drive every row through CallWithAnswer and compare text.
 * Other tests pick single rows by name for incomplete or malformed answers, or set up their own
 * proxy for faults, a closed port, repeated calls and copied contexts. The proxy keeps only a
 * pointer to its endpoint, so the string behind it has to live until the call returns.
 */
#include "protocol/management/proxy/QCManagerProxy.h"

#include "protocol/testsupport/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using GCVAServiceSoap::QCManagerProxy;
using soaptest::CannedHttpServer;
using soaptest::MakeSoapAnswer;

namespace
{

// Each row: a canned answer body and a call that summarises what the proxy
// read, as "<status>:<fields>".
struct AnswerRow
{
    // Labels failures and is the key Row() searches by; with a duplicate name the later row could
    // not be found.
    const char* name;
    // Content of the SOAP body only; MakeSoapAnswer puts the envelope and HTTP head around it.
    const char* answerBody;
    // Lambdas read list elements with at(), so an answer that was read too short throws and fails
    // the test instead of reading past the end.
    std::function<std::string(QCManagerProxy&)> call;
    const char* expected;
    // Expected content of the request's SOAP body, compared after Collapse(); null skips that
    // comparison for the row.
    const char* requestBody;
};

// The colon ends the number, so a success summary starts with exactly "0:". The tests for
// malformed answers compare only those two characters.
std::string Status(int status)
{
    return std::to_string(status) + ":";
}

const std::vector<AnswerRow>& AnswerRows()
{
    // Built on first use and kept until the process ends, which is why Row() can hand out
    // references into it.
    static const std::vector<AnswerRow> rows = {
        {"GetUserNames",
         "<UserListRV "
         "xsi:type=\"UserListRV\"><mError/><mUsers><mLogonName>BOB</mLogonName><mDisplayName>Bob</"
         "mDisplayName></mUsers><mUsers><mLogonName>ANN</mLogonName></mUsers></UserListRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::UserListRV r;
             int s = p.GetUserNames(r);
             std::string out = Status(s);
             // The second mUsers element has no mDisplayName and shows up as "ANN/;": a missing
             // string reads as empty, and the users keep the order of the answer.
             for (const auto& u : r.mUsers)
                 out += u.mLogonName + "/" + u.mDisplayName + ";";
             return out;
         },
         "0:BOB/Bob;ANN/;", "<GCVAS:GetUserNames></GCVAS:GetUserNames>"},
        {"AddUser",
         "<UserRV xsi:type=\"UserRV\"><mError>s 5206001 1 S 3 "
         "bob</mError><mUser><mLogonName>B</mLogonName></mUser></"
         "UserRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::UserRV r;
             int s = p.AddUser("bob", r);
             // The call status is 0 although mError is filled. An error reported by the service
             // travels inside the answer and has to be checked separately from the status.
             return Status(s) + r.mError + "|" + r.mUser.mLogonName;
         },
         "0:s 5206001 1 S 3 bob|B", "<GCVAS:AddUser><inUserName>bob</inUserName></GCVAS:AddUser>"},
        {"RemoveUser",
         "<StringListRV xsi:type=\"StringListRV\"><mError/><mStringList>g2</mStringList><mStringList>g1</"
         "mStringList></StringListRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::User u;
             u.mLogonName = "BOB";
             GCVAServiceSoap::StringListRV r;
             int s = p.RemoveUser(u, r);
             // "g2" comes before "g1" in the answer and must stay there; the proxy does not sort.
             return Status(s) + r.mStringList.at(0) + r.mStringList.at(1);
         },
         "0:g2g1",
         "<GCVAS:RemoveUser><inUser><mLogonName>BOB</mLogonName><mDisplayName></mDisplayName></inUser></"
         "GCVAS:RemoveUser>"},
        {"GetGroupIds", "<StringListRV><mStringList>a</mStringList></StringListRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringListRV r;
             int s = p.GetGroupIds(r);
             // This answer has neither an xsi:type attribute nor an mError element, and still has
             // to be read.
             return Status(s) + std::to_string(r.mStringList.size()) + r.mStringList.at(0);
         },
         "0:1a", nullptr},
        {"GetGroupName",
         "<StringRV xsi:type=\"StringRV\"><mError></mError><mString>Team</mString></StringRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             int s = p.GetGroupName("id1", r);
             return Status(s) + r.mString;
         },
         "0:Team", "<GCVAS:GetGroupName><inGroupId>id1</inGroupId></GCVAS:GetGroupName>"},
        {"GetGroupInfo",
         "<GroupInfoRV "
         "xsi:type=\"GroupInfoRV\"><mError/><mGroupInfo><mGroupId>id1</mGroupId><mIncludeOption>1</"
         "mIncludeOption><mDatabasePaths>/a</mDatabasePaths><mDatabasePaths>/b</mDatabasePaths></"
         "mGroupInfo></"
         "GroupInfoRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::GroupInfoRV r;
             int s = p.GetGroupInfo("id1", r);
             const auto& g = r.mGroupInfo;
             // The group id "id1" followed by the include option 1 gives "id11", then both paths
             // follow in order.
             return Status(s) + g.mGroupId + std::to_string(g.mIncludeOption) + g.mDatabasePaths.at(0) +
                    g.mDatabasePaths.at(1);
         },
         "0:id11/a/b", nullptr},
        {"UpdateGroupInfo", "<ReturnValue><mError>s 5206025 0</mError></ReturnValue>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::GroupInfo g;
             // Only the id is set. The expected request still carries an empty mGroupName and an
             // mIncludeOption of 0, while the empty lists write no element at all.
             g.mGroupId = "id1";
             GCVAServiceSoap::ReturnValue r;
             int s = p.UpdateGroupInfo(g, r);
             return Status(s) + r.mError;
         },
         "0:s 5206025 0",
         "<GCVAS:UpdateGroupInfo><inGroupInfo><mGroupId>id1</mGroupId><mGroupName></"
         "mGroupName><mIncludeOption>0</mIncludeOption></inGroupInfo></GCVAS:UpdateGroupInfo>"},
        {"AddGroup", "<StringRV xsi:type=\"StringRV\"><mError/><mString>new</mString></StringRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             int s = p.AddGroup(GCVAServiceSoap::GroupInfo(), r);
             return Status(s) + r.mString;
         },
         "0:new", nullptr},
        {"DuplicateGroup", "<StringRV xsi:type=\"StringRV\"><mError/><mString>copy</mString></StringRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             int s = p.DuplicateGroup("id1", r);
             return Status(s) + r.mString;
         },
         "0:copy", nullptr},
        {"RemoveGroup", "<StringListRV xsi:type=\"StringListRV\"><mError/></StringListRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringListRV r;
             int s = p.RemoveGroup("id1", r);
             // With no mStringList element in the answer, the list is empty rather than holding
             // one empty string.
             return Status(s) + std::to_string(r.mStringList.size());
         },
         "0:0", nullptr},
        {"CheckPath",
         "<LngStringRV xsi:type=\"LngStringRV\"><mError/><mLngString>s 5206018 0</mLngString></LngStringRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::LngStringRV r;
             int s = p.CheckPath("/srv/a", r);
             return Status(s) + r.mLngString;
         },
         "0:s 5206018 0", "<GCVAS:CheckPath><inPath>/srv/a</inPath></GCVAS:CheckPath>"},
        {"GetRecentSynchronize",
         "<ConnectionInfoListRV xsi:type=\"ConnectionInfoListRV\"><mError/><mList><mUserName>bob</"
         "mUserName><mHasDisconnected>1</mHasDisconnected><mConnected><mDateTime>D:20261217Z</mDateTime></"
         "mConnected></mList></ConnectionInfoListRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::ConnectionInfoListRV r;
             int s = p.GetRecentSynchronize(r);
             const auto& c = r.mList.at(0);
             // The flag arrives as "1" and must read as true, shown as "+".
             return Status(s) + c.mUserName + (c.mHasDisconnected ? "+" : "-") + c.mConnected.mDateTime;
         },
         "0:bob+D:20261217Z", nullptr},
        {"GetSupportInfo",
         "<StringRV xsi:type=\"StringRV\"><mError/><mString>report &amp; more</mString></StringRV>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             int s = p.GetSupportInfo(r);
             // The entity &amp; in the answer has to arrive decoded as a single "&".
             return Status(s) + r.mString;
         },
         "0:report & more", nullptr},
        {"GetVersion", "<Version><mMajor>26</mMajor><mMinor>1100</mMinor></Version>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::Version r;
             int s = p.GetVersion(r);
             return Status(s) + std::to_string(r.mMajor) + "." + std::to_string(r.mMinor);
         },
         "0:26.1100", "<GCVAS:GetVersion></GCVAS:GetVersion>"},
        {"GetSyncServerHostInfo", "<HostInfo><mHostname>h</mHostname><mIP>127.0.0.1</mIP></HostInfo>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::HostInfo r;
             // The answer has no mPort, and the expected summary starts with port 0. The stale 99
             // must therefore be reset by the call before it reads the answer.
             r.mPort = 99;
             int s = p.GetSyncServerHostInfo(r);
             return Status(s) + std::to_string(r.mPort) + r.mHostname + r.mIP;
         },
         "0:0h127.0.0.1", nullptr},
        {"GetPreferences",
         "<Preferences xsi:type=\"Preferences\"><mError/><mWatchDatabases>true</mWatchDatabases>"
         "<mWatchDatabasesInterval>5</mWatchDatabasesInterval><mCleanConnections>0</mCleanConnections>"
         "<mCleanConnectionInterval>30</mCleanConnectionInterval></Preferences>",
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::Preferences r;
             int s = p.GetPreferences(r);
             // The two flags use different spellings, "true" and "0", and both must be understood:
             // "w" for the first, "-" for the second.
             return Status(s) + (r.mWatchDatabases ? "w" : "-") + std::to_string(r.mWatchDatabasesInterval) +
                    (r.mCleanConnections ? "c" : "-") + std::to_string(r.mCleanConnectionInterval);
         },
         "0:w5-30", nullptr},
        {"SetPreferences",
         "<GCVAS:SetPreferencesResponse><outReturnVal>12</outReturnVal></GCVAS:SetPreferencesResponse>",
         [](QCManagerProxy& p)
         {
             // Everything not set here is still expected in the request: an empty mError and
             // mCleanConnections as "false". The structure also carries its xsi:type, unlike the
             // arguments in the other expected requests.
             GCVAServiceSoap::Preferences in;
             in.mWatchDatabases = true;
             in.mWatchDatabasesInterval = 5;
             in.mCleanConnectionInterval = 30;
             // Starts at a value the answer does not contain, so 12 can only come from
             // outReturnVal.
             int out = -1;
             int s = p.SetPreferences(in, out);
             return Status(s) + std::to_string(out);
         },
         "0:12",
         "<GCVAS:SetPreferences><inPreferences "
         "xsi:type=\"Preferences\"><mError></mError><mWatchDatabases>true</"
         "mWatchDatabases><mWatchDatabasesInterval>5</mWatchDatabasesInterval><mCleanConnections>false</"
         "mCleanConnections><mCleanConnectionInterval>30</mCleanConnectionInterval></inPreferences></"
         "GCVAS:SetPreferences>"},
    };
    return rows;
}

// Empty elements may be written either way; compare in one form.
std::string Collapse(std::string xml)
{
    // Each "></" is a tag directly followed by an end tag. For "<a></a>" at is 2, open 0 and close
    // 6; both names are "a", so the whole range becomes "<a/>".
    for (size_t at = xml.find("></"); at != std::string::npos; at = xml.find("></", at))
    {
        size_t open = xml.rfind('<', at);
        size_t close = xml.find('>', at + 3);
        std::string name = xml.substr(open + 1, at - open - 1);
        // A start tag with attributes has a space in its name and is left alone. In "</a></b>" the
        // first name is "/a", which differs from "b", so closing tags in a row are not merged.
        // Skipping those three characters keeps the loop moving.
        if (name.find(' ') == std::string::npos && xml.compare(at + 3, close - at - 3, name) == 0)
            xml.replace(open, close - open + 1, "<" + name + "/>");
        else
            at += 3;
    }
    return xml;
}

// Serves one canned answer to one call of the row and returns the row's summary. The server and
// proxy are new each time, so rows cannot influence each other. If request is given, it receives
// the raw HTTP request.
std::string CallWithAnswer(const AnswerRow& row, const std::string& answer, std::string* request = nullptr,
                           bool withScheme = false)
{
    CannedHttpServer server(answer);
    QCManagerProxy proxy;
    // Positive timeouts are seconds in gSOAP. They bound the wait, so a stalled exchange ends as a
    // failed call and not as a hanging test.
    proxy.recv_timeout = 30;
    proxy.send_timeout = 30;
    std::string endpoint = withScheme ? server.GetURL() : "127.0.0.1:" + std::to_string(server.GetPort());
    proxy.soap_endpoint = endpoint.c_str();
    std::string result = row.call(proxy);
    if (request)
        *request = server.WaitForRequest();
    return result;
}

// Besides the summary, this checks the HTTP request itself: request line, SOAPAction header,
// encoding style and, where the row gives one, the body.
TEST(QCManagerProxyTest, ReadsEveryBareAnswer)
{
    for (const AnswerRow& row : AnswerRows())
    {
        SCOPED_TRACE(row.name);
        std::string request;
        EXPECT_EQ(row.expected, CallWithAnswer(row, MakeSoapAnswer(row.answerBody), &request));
        EXPECT_EQ("POST / HTTP/1.1", request.substr(0, request.find("\r\n")));
        bool found = false;
        // The header's value is the two quote characters themselves, so a header that is missing
        // or has no value does not match.
        EXPECT_EQ("\"\"", soaptest::GetHeader(request, "SOAPAction", &found));
        EXPECT_TRUE(found);
        // Looks only inside the Body start tag; the attribute on another element of the envelope
        // would not count.
        EXPECT_NE(std::string::npos,
                  soaptest::GetStartTag(request, "SOAP-ENV:Body")
                      .find("SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""));
        if (row.requestBody)
        {
            EXPECT_EQ(Collapse(row.requestBody), Collapse(soaptest::GetSoapBodyContent(request)));
        }
    }
}

// Result structures must be read by position in the body, not by the name of their outer element.
TEST(QCManagerProxyTest, ReadsTheAnswerWhateverItsElementIsCalled)
{
    for (const AnswerRow& row : AnswerRows())
    {
        std::string body = row.answerBody;
        // This answer is a response element wrapped around outReturnVal, not a result structure,
        // so it is left out of the renaming.
        if (std::string(row.name) == "SetPreferences")
            continue;
        // Rename the outer element.
        size_t nameEnd = body.find_first_of(" >");
        // The name ends at the first space or ">". In "<Version><mMajor>" nameEnd is 8 and the
        // name is "Version"; in "<UserListRV xsi:type=..." it stops at the space, so the
        // attributes survive the renaming.
        std::string name = body.substr(1, nameEnd - 1);
        body = "<Answer" + body.substr(nameEnd);
        // The last match is the outer end tag. The 3 extra characters are "</" and ">".
        body.replace(body.rfind("</" + name + ">"), name.size() + 3, "</Answer>");
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, CallWithAnswer(row, MakeSoapAnswer(body)));
    }
}

// Returns the first row with this name. An unknown name throws, so a misspelled one fails the test
// instead of checking nothing.
const AnswerRow& Row(const char* name)
{
    for (const AnswerRow& row : AnswerRows())
        if (std::string(row.name) == name)
            return row;
    throw std::logic_error(name);
}

TEST(QCManagerProxyTest, MissingMembersKeepTheirDefaults)
{
    // The absent mMajor reads as -1, unlike the absent mPort above, which reads as 0: defaults
    // differ between structures.
    EXPECT_EQ("0:-1.7",
              CallWithAnswer(Row("GetVersion"), MakeSoapAnswer("<Version><mMinor>7</mMinor></Version>")));
    EXPECT_EQ("0:-1.-1", CallWithAnswer(Row("GetVersion"), MakeSoapAnswer("<Version/>")));
    // The lambda starts out at -1, so the 0 shows that the proxy writes the result even when
    // outReturnVal is absent.
    EXPECT_EQ("0:0", CallWithAnswer(
                         Row("SetPreferences"),
                         MakeSoapAnswer("<GCVAS:SetPreferencesResponse></GCVAS:SetPreferencesResponse>")));
    // Unknown children are skipped, a repeated single member keeps the first.
    EXPECT_EQ("0:first", CallWithAnswer(Row("GetGroupName"),
                                        MakeSoapAnswer("<StringRV><extra><x/></extra><mString>first</mString>"
                                                       "<mString>second</mString></StringRV>")));
}

TEST(QCManagerProxyTest, FaultAnswerFailsTheCallWithItsString)
{
    std::string fault =
        "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Method 'GCVAS:GetVersion' "
        "not implemented</faultstring></SOAP-ENV:Fault>";
    // GetHttpBody takes the envelope out of the ready-made answer so it can follow a 500 status
    // line. The proxy must still read the body of such an answer to get at the fault.
    CannedHttpServer server(soaptest::MakeHttpAnswer("HTTP/1.1 500 Internal Server Error",
                                                     soaptest::GetHttpBody(MakeSoapAnswer(fault))));
    QCManagerProxy proxy;
    std::string endpoint = server.GetURL();
    proxy.soap_endpoint = endpoint.c_str();
    GCVAServiceSoap::Version version;
    EXPECT_NE(0, proxy.GetVersion(version));
    // The fault string is asked from the proxy after the failed call; the version structure
    // carries no error text.
    ASSERT_NE(nullptr, proxy.soap_fault_string());
    EXPECT_STREQ("Method 'GCVAS:GetVersion' not implemented", proxy.soap_fault_string());
}

TEST(QCManagerProxyTest, MalformedAnswersFailTheCall)
{
    // Three ways to fail: text where an integer belongs, an empty body, and a Version element that
    // is never closed.
    for (const char* body : {"<Version><mMajor>two</mMajor></Version>", "", "<Version><mMajor>1</mMajor>"})
    {
        SCOPED_TRACE(body);
        EXPECT_NE("0:", CallWithAnswer(Row("GetVersion"), MakeSoapAnswer(body)).substr(0, 2));
    }
    // Here HTTP succeeds and only the XML parser can object.
    EXPECT_NE("0:", CallWithAnswer(Row("GetVersion"), soaptest::MakeHttpAnswer("HTTP/1.1 200 OK", "not xml"))
                        .substr(0, 2));
}

TEST(QCManagerProxyTest, NoListenerLeavesTheResultUntouched)
{
    int port;
    {
        // The listener is destroyed at the end of this block, which leaves a port number that no
        // listener of this test serves any more.
        soaptest::LoopbackListener closed;
        port = closed.GetPort();
    }
    QCManagerProxy proxy;
    std::string endpoint = "127.0.0.1:" + std::to_string(port);
    proxy.soap_endpoint = endpoint.c_str();
    GCVAServiceSoap::StringRV result;
    // A call that cannot connect must return before it resets the result, in contrast to an answer
    // that was read, where old values are replaced.
    result.mString = "untouched";
    result.mError = "before";
    EXPECT_NE(0, proxy.GetGroupName("id", result));
    EXPECT_EQ("untouched", result.mString);
    EXPECT_EQ("before", result.mError);
}

TEST(QCManagerProxyTest, EndpointWithoutSchemeIsTakenAsHTTP)
{
    // Only a non-empty endpoint without "://" gets the prefix. An existing scheme, https included,
    // is kept, and null gives an empty string.
    EXPECT_EQ("http://127.0.0.1:41500", QCManagerProxy::MakeEndpointURL("127.0.0.1:41500"));
    EXPECT_EQ("http://127.0.0.1:41500", QCManagerProxy::MakeEndpointURL("http://127.0.0.1:41500"));
    EXPECT_EQ("https://h", QCManagerProxy::MakeEndpointURL("https://h"));
    EXPECT_EQ("", QCManagerProxy::MakeEndpointURL(""));
    EXPECT_EQ("", QCManagerProxy::MakeEndpointURL(nullptr));

    std::string request;
    // Repeats a call with a full URL; the request line must be the same as for the bare host and
    // port.
    EXPECT_EQ("0:26.1100", CallWithAnswer(Row("GetVersion"), MakeSoapAnswer(Row("GetVersion").answerBody),
                                          &request, true));
    EXPECT_EQ("POST / HTTP/1.1", request.substr(0, request.find("\r\n")));
}

TEST(QCManagerProxyTest, SecondCallAfterDestroyWorks)
{
    QCManagerProxy proxy;
    // The limit has to be in force on a new proxy, before the first call: 16 MiB, or 16777216
    // bytes.
    EXPECT_EQ(16u * 1024u * 1024u, proxy.recv_maxlength);
    for (int call = 0; call < 2; ++call)
    {
        // The answers carry 3 and then 4, so a value left over from the first call cannot pass for
        // the second.
        CannedHttpServer server(MakeSoapAnswer("<GCVAS:SetPreferencesResponse><outReturnVal>" +
                                               std::to_string(call + 3) +
                                               "</outReturnVal></GCVAS:SetPreferencesResponse>"));
        // This string ends with each pass, so the proxy needs a new endpoint before every call.
        std::string endpoint = server.GetURL();
        proxy.soap_endpoint = endpoint.c_str();
        int out = -1;
        EXPECT_EQ(0, proxy.SetPreferences(GCVAServiceSoap::Preferences(), out));
        EXPECT_EQ(call + 3, out);
        // Releases what the runtime allocated for the call. The same proxy must be usable again
        // afterwards.
        proxy.destroy();
    }
}

TEST(QCManagerProxyTest, CopiedContextStartsWithoutEndpoint)
{
    QCManagerProxy original;
    original.soap_endpoint = "127.0.0.1:1";
    original.recv_timeout = 300;
    // The cast selects the constructor that takes a plain context. Settings such as the timeout
    // come along, but the endpoint pointer does not, as it refers to memory the copy has no hold
    // on.
    QCManagerProxy copy(static_cast<const struct soap&>(original));
    EXPECT_EQ(nullptr, copy.soap_endpoint);
    EXPECT_EQ(300, copy.recv_timeout);
}

} // namespace

/*
 * Checks the proxy with which the server calls back a client, mostly against a small HTTP server
 * that gives a prepared answer and keeps the request it got. A test builds the answer, aims a
 * CallbackProxy at the server, calls Ping or Update and looks at the return code and the out
 * value; where the sent text matters, it comes from WaitForRequest. Two tests need no such server:
 * one for a closed port and one for the size limit.
 */
#include "server/protocol/synchronize/QCClientSynchronizeProxy.h"

#include "protocol/testsupport/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using GCVCServiceSoap::QCClientSynchronizeProxy;
using soaptest::CannedHttpServer;

namespace
{

const char kCallbackURI[] = "http://www.velmora.com/QCClientSynchronize";

std::string MakeCallbackAnswer(const std::string& bodyContent)
{
    return soaptest::MakeSoapAnswer(bodyContent, kCallbackURI, "GCVCC");
}

// A proxy aimed at the stand-in client, with bounded waits; the endpoint
// text lives as long as the proxy.
struct CallbackProxy
{
    explicit CallbackProxy(std::string endpoint) : mEndpoint(std::move(endpoint))
    {
        mProxy.connect_timeout = 30;
        mProxy.recv_timeout = 30;
        mProxy.send_timeout = 30;
        mProxy.soap_endpoint = mEndpoint.c_str();
    }

    // soap_endpoint points into this string, so it must not change after construction. Declared
    // before mProxy, it is also destroyed after it.
    std::string mEndpoint;
    QCClientSynchronizeProxy mProxy;
};

struct PingRow
{
    const char* name;
    std::string answer;
    int error;
    GCVCServiceSoap::ControlEnum pong;
};

TEST(QCClientSynchronizeProxyTest, PingReadsTheClientsAnswer)
{
    // The wrapper's name is not compared; the value comes from the outPong element. A missing or
    // empty outPong counts as success with eControl_NoAnswer. A number is taken as it is, so 13
    // passes through without a name, while names must match exactly: the lower-case spelling ends
    // in SOAP_TYPE.
    const PingRow rows[] = {
        {"pong",
         MakeCallbackAnswer("<GCVCC:PingResponse><outPong>eControl-Pong</outPong></GCVCC:PingResponse>"),
         SOAP_OK, GCVCServiceSoap::eControl_Pong},
        {"another element name",
         MakeCallbackAnswer("<x:Whatever xmlns:x=\"urn:x\"><outPong>eControl-Pong</outPong>"
                            "</x:Whatever>"),
         SOAP_OK, GCVCServiceSoap::eControl_Pong},
        {"no outPong", MakeCallbackAnswer("<GCVCC:PingResponse/>"), SOAP_OK,
         GCVCServiceSoap::eControl_NoAnswer},
        {"empty outPong", MakeCallbackAnswer("<GCVCC:PingResponse><outPong/></GCVCC:PingResponse>"), SOAP_OK,
         GCVCServiceSoap::eControl_NoAnswer},
        {"number outside the table",
         MakeCallbackAnswer("<GCVCC:PingResponse><outPong>13</outPong></GCVCC:PingResponse>"), SOAP_OK,
         static_cast<GCVCServiceSoap::ControlEnum>(13)},
        {"name in other letter case",
         MakeCallbackAnswer("<GCVCC:PingResponse><outPong>econtrol-pong</outPong></GCVCC:PingResponse>"),
         SOAP_TYPE, GCVCServiceSoap::eControl_NoAnswer},
    };
    for (const PingRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CannedHttpServer client(row.answer);
        CallbackProxy callback(client.GetURL());
        QCClientSynchronizeProxy* proxy = &callback.mProxy;
        // Starting from eControl_Pong shows that the rows expecting another value really had it
        // written, including the one that fails with SOAP_TYPE.
        GCVCServiceSoap::ControlEnum pong = GCVCServiceSoap::eControl_Pong;
        EXPECT_EQ(row.error, proxy->Ping(pong));
        EXPECT_EQ(row.pong, pong);

        const std::string& request = client.WaitForRequest();
        EXPECT_EQ(0u, request.find("POST / HTTP/1.1\r\n"));
        bool found = false;
        EXPECT_EQ("\"\"", soaptest::GetHeader(request, "SOAPAction", &found));
        EXPECT_TRUE(found);
        EXPECT_EQ("<GCVCC:Ping></GCVCC:Ping>", soaptest::GetSoapBodyContent(request));
    }
}

TEST(QCClientSynchronizeProxyTest, EndpointWithoutSchemeIsCalledOverHttp)
{
    CannedHttpServer client(
        MakeCallbackAnswer("<GCVCC:PingResponse><outPong>eControl-Pong</outPong></GCVCC:PingResponse>"));
    // As the server builds it from a client's registration: address, ":", port.
    CallbackProxy callback("127.0.0.1:" + std::to_string(client.GetPort()));
    QCClientSynchronizeProxy* proxy = &callback.mProxy;
    // Starts with another value, so eControl_Pong can come from the answer alone.
    GCVCServiceSoap::ControlEnum pong = GCVCServiceSoap::eControl_NoAnswer;
    EXPECT_EQ(SOAP_OK, proxy->Ping(pong));
    EXPECT_EQ(GCVCServiceSoap::eControl_Pong, pong);
    EXPECT_EQ(0u, client.WaitForRequest().find("POST / HTTP/1.1\r\n"));
}

TEST(QCClientSynchronizeProxyTest, PingWithoutListenerFailsAndKeepsTheCallersValue)
{
    int port = 0;
    {
        // Opening and closing a listener yields a port that was in use a moment ago and now has
        // nobody listening on it.
        soaptest::LoopbackListener closed;
        port = closed.GetPort();
    }
    CallbackProxy callback("http://127.0.0.1:" + std::to_string(port));
    QCClientSynchronizeProxy* proxy = &callback.mProxy;
    GCVCServiceSoap::ControlEnum pong = GCVCServiceSoap::eControl_Pong;
    EXPECT_NE(SOAP_OK, proxy->Ping(pong));
    // With no connection the caller's value stays, unlike an answer that cannot be read, which
    // sets eControl_NoAnswer.
    EXPECT_EQ(GCVCServiceSoap::eControl_Pong, pong);
}

TEST(QCClientSynchronizeProxyTest, FaultOfTheClientIsReturnedWithItsTexts)
{
    CannedHttpServer client(soaptest::MakeHttpAnswer(
        "HTTP/1.1 500 Internal Server Error",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
        "<faultcode>SOAP-ENV:Server</faultcode><faultstring>Disk full</faultstring><detail>on /home</detail>"
        "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n"));
    CallbackProxy callback(client.GetURL());
    QCClientSynchronizeProxy* proxy = &callback.mProxy;
    int result = 5;
    EXPECT_EQ(SOAP_SVR_FAULT, proxy->Update(GCVCServiceSoap::UpdateData(), result));
    ASSERT_NE(nullptr, proxy->soap_fault_string());
    EXPECT_STREQ("Disk full", proxy->soap_fault_string());
    ASSERT_NE(nullptr, proxy->soap_fault_detail());
    EXPECT_STREQ("on /home", proxy->soap_fault_detail());
    // The starting 5 is gone: after this fault the out value is 0, so a caller has to go by the
    // return code.
    EXPECT_EQ(0, result);
}

// attachment is the zero-based place among the added attachments; the deleted file below has no
// contents to send and uses -1.
GCVCServiceSoap::FileUpdateInfo MakeEntry(const char* path, bool deleted, int attachment)
{
    GCVCServiceSoap::FileUpdateInfo entry;
    entry.mFilePath = path;
    entry.mDelete = deleted;
    entry.mAttachmentIndex = attachment;
    return entry;
}

TEST(QCClientSynchronizeProxyTest, UpdateSendsTheEnvelopeThenTheAttachmentsInOrder)
{
    CannedHttpServer client(
        MakeCallbackAnswer("<GCVCC:UpdateResponse><outResult>4</outResult></GCVCC:UpdateResponse>"));
    CallbackProxy callback(client.GetURL());
    QCClientSynchronizeProxy* proxy = &callback.mProxy;

    GCVCServiceSoap::UpdateData update;
    update.mFileType = GCVCServiceSoap::eFileType_VTO;
    update.mRestricted = true;
    update.mFileInfo = {MakeEntry("a/\xC3\xA9.pdf", false, 0), MakeEntry("b.xml", false, 1),
                        MakeEntry("c.txt", false, 2), MakeEntry("gone.txt", true, -1)};
    // The length 7 counts %PDF, the zero byte and the two bytes after it; without it the string
    // would end at the zero byte. The third text contains a line starting with -- that must not be
    // taken for a boundary.
    const std::string contents[] = {std::string("%PDF\0\x01\xFF", 7), "<x/>", "plain\r\n--text"};
    const char* types[] = {"application/pdf", "text/xml", "text/plain"};
    // Switches the message to MIME with a known boundary. It also starts an empty attachment list,
    // so it has to come before the attachments are added.
    soap_set_mime(proxy, "Velmora_MIME_Boundary", nullptr);
    // gSOAP keeps the pointer and does not copy the bytes, so contents must stay alive and
    // unchanged until Update returns.
    for (int i = 0; i < 3; ++i)
        soap_set_mime_attachment(proxy, const_cast<char*>(contents[i].data()), contents[i].size(),
                                 SOAP_MIME_BINARY, types[i], nullptr, nullptr, nullptr);

    int result = 0;
    EXPECT_EQ(SOAP_OK, proxy->Update(update, result));
    EXPECT_EQ(4, result);

    const std::string& request = client.WaitForRequest();
    EXPECT_EQ("\"\"", soaptest::GetHeader(request, "SOAPAction"));
    EXPECT_NE(std::string::npos,
              soaptest::GetHeader(request, "Content-Type")
                  .find("multipart/related; charset=utf-8; boundary=\"Velmora_MIME_Boundary\""));
    const std::string body = soaptest::GetHttpBody(request);
    // The envelope part first, then one part per attachment, in the order
    // they were added.
    const std::string boundary = "--Velmora_MIME_Boundary\r\n";
    EXPECT_EQ(0u, body.find(boundary));
    // One envelope and three attachments make 4. The closing delimiter ends in -- instead of a
    // line break, so it is not counted.
    EXPECT_EQ(4, soaptest::CountOccurrences(body, boundary));
    EXPECT_NE(std::string::npos, body.find("--Velmora_MIME_Boundary--"));
    const size_t envelope = body.find("<GCVCC:Update>");
    // Includes the boundary that follows, which shows that the binary contents end exactly after 7
    // bytes and were not cut at the zero byte.
    const size_t first = body.find(std::string("Content-Type: application/pdf\r\nContent-Transfer-Encoding: "
                                               "binary\r\n\r\n") +
                                   contents[0] + "\r\n" + boundary);
    const size_t second = body.find("Content-Type: text/xml\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                                    contents[1] + "\r\n");
    const size_t third = body.find("Content-Type: text/plain\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                                   contents[2] + "\r\n");
    // npos is the largest size_t, so a part that was not found could still pass one of the order
    // checks below.
    ASSERT_NE(std::string::npos, envelope);
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    ASSERT_NE(std::string::npos, third);
    EXPECT_LT(envelope, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The runtime names the envelope part; the attachments carry no ID.
    EXPECT_EQ(std::string::npos, body.find("Content-ID", first));

    // The path's bytes C3 A9 are sent as two characters, U+00C3 and U+00A9, which UTF-8 writes as
    // C3 83 C2 A9. The entries come in list order, with mRestricted after the last one.
    EXPECT_NE(
        std::string::npos,
        body.find("<GCVCC:Update><inFilesToUpdate><mFileType>eFileType-VTO</mFileType>"
                  "<mFileInfo><mFilePath>a/\xC3\x83\xC2\xA9.pdf</mFilePath><mDelete>false</mDelete>"
                  "<mAttachmentIndex>0</mAttachmentIndex></mFileInfo>"
                  "<mFileInfo><mFilePath>b.xml</mFilePath><mDelete>false</mDelete><mAttachmentIndex>1"
                  "</mAttachmentIndex></mFileInfo>"
                  "<mFileInfo><mFilePath>c.txt</mFilePath><mDelete>false</mDelete><mAttachmentIndex>2"
                  "</mAttachmentIndex></mFileInfo>"
                  "<mFileInfo><mFilePath>gone.txt</mFilePath><mDelete>true</mDelete><mAttachmentIndex>-1"
                  "</mAttachmentIndex></mFileInfo>"
                  "<mRestricted>true</mRestricted></inFilesToUpdate></GCVCC:Update>"));
}

TEST(QCClientSynchronizeProxyTest, FileTypeOutsideTheTableTravelsAsItsNumber)
{
    CannedHttpServer client(MakeCallbackAnswer("<GCVCC:UpdateResponse><outResult/></GCVCC:UpdateResponse>"));
    CallbackProxy callback(client.GetURL());
    QCClientSynchronizeProxy* proxy = &callback.mProxy;
    GCVCServiceSoap::UpdateData update;
    // 13 has no name in the table and is written as digits. The empty file list adds no element,
    // and the empty outResult turns the caller's 9 into 0.
    update.mFileType = static_cast<GCVCServiceSoap::VelmoraFileType>(13);
    int result = 9;
    EXPECT_EQ(SOAP_OK, proxy->Update(update, result));
    EXPECT_EQ(0, result);
    EXPECT_EQ("<GCVCC:Update><inFilesToUpdate><mFileType>13</mFileType><mRestricted>false</mRestricted>"
              "</inFilesToUpdate></GCVCC:Update>",
              soaptest::GetSoapBodyContent(client.WaitForRequest()));
}

TEST(QCClientSynchronizeProxyTest, AnswersAreBoundedInSize)
{
    QCClientSynchronizeProxy proxy;
    EXPECT_EQ(16u * 1024u * 1024u, proxy.recv_maxlength);
    // The cast picks the constructor that takes a plain soap context. The limit of 16 MiB,
    // 16777216 bytes, has to hold for a proxy made that way as well.
    QCClientSynchronizeProxy copy(static_cast<const struct soap&>(proxy));
    EXPECT_EQ(nullptr, copy.soap_endpoint);
    EXPECT_EQ(16u * 1024u * 1024u, copy.recv_maxlength);
}

} // namespace

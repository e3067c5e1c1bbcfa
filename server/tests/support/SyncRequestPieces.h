#pragma once

// Pieces of raw synchronisation requests, as a desktop client writes them.

#include <string>
#include <vector>

// A ClientInfo element of the user "bob" with callback http://127.0.0.1:1,
// protocol version 1.minor, client information "desk", language enUS.
inline std::string ClientInfo(const std::string& element, int minor)
{
    return "<" + element + "><mUserName>bob</mUserName><mMajorVersion>1</mMajorVersion><mMinorVersion>" +
           std::to_string(minor) +
           "</mMinorVersion><mURL>http://127.0.0.1</mURL><mPort>1</mPort>"
           "<mAdditionalClientInfo>desk</mAdditionalClientInfo><mLanguageCode>enUS</mLanguageCode></" +
           element + ">";
}

// A SyncFile request of an action list ("val").
inline std::string SyncFileRequest(const std::string& serverPath, const std::string& relative)
{
    return "<GCVC:SyncFile><inFileInfo><mClientFilePath>" + relative + "</mClientFilePath><mServerFileID>" +
           serverPath +
           "</mServerFileID><mFileType><mExtension>val</mExtension></mFileType>"
           "</inFileInfo></GCVC:SyncFile>";
}

// A request and the exact body content of its answer.
struct SyncExchange
{
    std::string mRequest;
    std::string mAnswer;
};

// The answers that hold whatever the server's settings and clients: the
// constants, the status of a client never seen, and translations.
inline std::vector<SyncExchange> StatelessSyncExchanges()
{
    return {
        {"<GCVC:GetVersion/>",
         "<VersionRV xsi:type=\"VersionRV\"><mException/><mExceptionID/><mMajor>1</mMajor>"
         "<mMinor>2</mMinor></VersionRV>"},
        {"<GCVC:GetPreferredSyncInterval/>",
         "<UIntRV xsi:type=\"UIntRV\"><mException/><mExceptionID/><mPreferredSyncInterval>60"
         "</mPreferredSyncInterval></UIntRV>"},
        {"<GCVC:Ping/>", "<GCVC:PingResponse><outPong>eControl-Pong</outPong></GCVC:PingResponse>"},
        {"<GCVC:CheckStatus>" + ClientInfo("inInfo", 2) + "</GCVC:CheckStatus>",
         "<GCVC:CheckStatusResponse><outResult>eCheckStatus-DoReconnect</outResult></"
         "GCVC:CheckStatusResponse>"},
        {"<GCVC:UnregisterClient>" + ClientInfo("inInfo", 2) + "</GCVC:UnregisterClient>",
         "<GCVC:UnregisterClientResponse><outResult>0</outResult></GCVC:UnregisterClientResponse>"},
        {"<GCVC:Translate><inStringID>s 15000015 0</inStringID><inLanguageID>enUS</inLanguageID>"
         "</GCVC:Translate>",
         "<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString>Unknown Preset Type</mString>"
         "</StringRV>"},
        {"<GCVC:Translate><inStringID>s 15000015 0</inStringID><inLanguageID>xxXX</inLanguageID>"
         "</GCVC:Translate>",
         "<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString/></StringRV>"},
        {"<GCVC:Translate><inStringID>not a message</inStringID><inLanguageID>enUS</inLanguageID>"
         "</GCVC:Translate>",
         "<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString/></StringRV>"},
    };
}

/*
 * Sends one mail at a time over SMTP through a libcurl easy handle that stays open between Connect
 * and Disconnect. Set stores the fields, Send checks the addresses, connects if needed, has
 * BuildMessage lay the message out as a list of text and file pieces, and runs curl, which pulls
 * the bytes through ReadMessage. Meanwhile curl's debug output feeds OnDebug, which raises the
 * protocol trail and records the last server reply that MapResult later consults. Callbacks cannot
 * return errors freely, so they leave them in mCallbackFailure, which Perform clears before each
 * run.
 */
#include "network/kit/mail/KitHTMLMailer.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitSetting.h"
#include "network/kit/common/KitBase64.h"

#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gnkit
{
namespace
{
namespace M = GNKitHTMLMailer;

// 57 bytes are 19 groups of three, and each group becomes four characters: 19 * 4 = 76. Input cut
// at multiples of 57 therefore encodes to full lines without padding in the middle.
constexpr size_t kLineBytes = 57; // one Base64 line of 76 characters
constexpr size_t kLineChars = 76;
// 1026 bytes, which encode to 18 lines of 78 bytes with their CRLF, 1404 in all. It must stay a
// multiple of kLineBytes, or padding would appear inside an attachment.
constexpr size_t kFileChunk = kLineBytes * 18;
constexpr int kMaxPort = 65535;
constexpr size_t kMaxHeaderText = 998; // the longest line SMTP allows
constexpr const char* kMasked = "****";

// Integers travel in the pointer itself, not behind it; IntegerValue is the reverse. Such a
// pointer must never be dereferenced.
void* IntegerResult(long long value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

long long IntegerValue(const void* value)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(value));
}

// A positive length takes exactly that many bytes, embedded NULs included; zero or less means the
// text is NUL-terminated. Null gives an empty string. Callers that cannot accept a NUL have to
// test for it afterwards.
std::string TextValue(const void* value, int length)
{
    const char* text = static_cast<const char*>(value);
    if (text == nullptr)
        return std::string();
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
}

// The pointer refers to the string passed in, so it holds only until that string changes or is
// destroyed. Pass members, never temporaries.
void* TextResult(const std::string& text, int* outLength)
{
    if (outLength != nullptr)
        *outLength = static_cast<int>(text.size());
    return const_cast<char*>(text.c_str());
}

// A header text stays one line: no CR, LF or NUL; addresses also stay ASCII.
bool IsHeaderText(const std::string& text, bool asciiOnly)
{
    // The limit counts bytes of the value alone, without the header name that BuildMessage puts
    // before it.
    if (text.size() > kMaxHeaderText)
        return false;
    for (unsigned char c : text)
    {
        if (c == '\r' || c == '\n' || c == '\0' || (asciiOnly && c >= 0x80))
            return false;
    }
    return true;
}

// The accepted text goes into a URL, so characters with a meaning there, such as '/', '@' or '?',
// are refused. The colon is let through for IPv6 addresses, which PrepareHandle puts in brackets.
// An empty host passes here and is refused by Connect.
bool IsHostText(const std::string& host)
{
    for (unsigned char c : host)
    {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '-' || c == '_' || c == ':';
        if (!allowed)
            return false;
    }
    return host.size() <= 255;
}

// Base64 in lines of 76 characters, each ended by CRLF.
std::string Base64Lines(const unsigned char* data, size_t length)
{
    const std::string encoded = Base64(data, length);
    std::string out;
    for (size_t at = 0; at < encoded.size(); at += kLineChars)
        out += encoded.substr(at, kLineChars) + "\r\n";
    return out;
}

// Computes the size Base64Lines would produce without encoding, so the total is known before a
// file is read. 57 bytes give 76 characters and one CRLF, 78; 58 bytes give 80 characters on two
// lines, 84; 0 gives 0.
unsigned long long Base64LinesSize(unsigned long long length)
{
    const unsigned long long chars = (length + 2) / 3 * 4;
    return chars + 2 * ((chars + kLineChars - 1) / kLineChars);
}

// The result holds only Base64 characters and the ASCII frame, so a quote or line break in a file
// name cannot end the quoted parameter it is placed in.
std::string EncodedWord(const std::string& utf8)
{
    return "=?UTF-8?B?" + Base64(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()) + "?=";
}

// Each byte becomes two digits, so 16 bytes yield 32 characters.
std::string RandomHex(int bytes)
{
    std::vector<unsigned char> random(static_cast<size_t>(bytes));
    if (RAND_bytes(random.data(), bytes) != 1)
    {
        for (unsigned char& b : random)
            b = static_cast<unsigned char>(std::rand());
    }
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : random)
    {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

// RFC 5322 date in UTC, with English names whatever the locale.
std::string DateText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    struct tm parts = {};
    gmtime_r(&now, &parts);
    char text[64];
    snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[parts.tm_wday % 7],
             parts.tm_mday, kMonths[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
             parts.tm_sec);
    return text;
}

// The envelope address: what stands inside "<>", else the whole text.
std::string EnvelopeAddress(const std::string& text)
{
    const size_t open = text.rfind('<');
    const size_t close = open == std::string::npos ? std::string::npos : text.find('>', open);
    if (open != std::string::npos && close != std::string::npos)
        return text.substr(open + 1, close - open - 1);
    return text;
}

// Keeps letters, digits, dots and hyphens of what follows the last '@', since the result stands
// inside the angle brackets of the Message-ID. With nothing left it falls back to "localhost".
std::string MessageIDDomain(const std::string& address)
{
    const size_t at = address.rfind('@');
    std::string domain;
    if (at != std::string::npos)
    {
        for (char c : address.substr(at + 1))
        {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '-')
                domain += c;
        }
    }
    return domain.empty() ? "localhost" : domain;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits at LF and drops one CR before it. Empty lines are kept, and a last line without LF is
// returned too, so "A\r\n\r\nB" gives "A", "" and "B".
std::vector<std::string> SplitLines(const char* data, size_t size)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        }
        else
        {
            line += data[i];
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// curl's global set-up must run before handles are created, and call_once makes components
// constructed at the same time on several threads wait for a single run.
void InitializeCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}
} // namespace

KitHTMLMailer::KitHTMLMailer(GNKitEventSink sink, void* object) : KitComponent(sink, object)
{
    InitializeCurl();
}

KitHTMLMailer::~KitHTMLMailer()
{
    if (mCurl != nullptr)
    {
        // No events from a component that is going away.
        curl_easy_setopt(mCurl, CURLOPT_VERBOSE, 0L);
        curl_easy_cleanup(mCurl);
    }
}

// Hides credentials before a client line reaches the trail. It sets inSasl at AUTH and leaves
// clearing it to OnDebug, which does so on the server's final reply, so the lines between are
// masked whole.
std::string KitHTMLMailer::MaskClientLine(const std::string& line, bool& inSasl)
{
    // Inside the exchange every client line is a SASL response.
    if (inSasl)
        return kMasked;
    if (StartsWithNoCase(line, "AUTH "))
    {
        inSasl = true;
        // The search starts behind "AUTH ", so the mechanism stays readable and an initial
        // response does not: "AUTH PLAIN abc" becomes "AUTH PLAIN ****", while "AUTH LOGIN" has
        // nothing to hide and stays as it is.
        const size_t mechanismEnd = line.find(' ', 5);
        return mechanismEnd == std::string::npos ? line : line.substr(0, mechanismEnd) + " " + kMasked;
    }
    return line;
}

// Only the two attachment properties have an index. The negative test comes first because the cast
// to size_t would turn -1 into a huge number.
int KitHTMLMailer::CheckIndex(int property, int index) const
{
    if ((property == M::kAttachmentFile || property == M::kAttachmentName) && index >= 0 &&
        static_cast<size_t>(index) < mAttachments.size())
        return kGNKitOK;
    return M::kErrorAttachmentIndex;
}

// Text comes back as a pointer into the member, numbers both as the return value and through
// outValue64. A number of zero is returned as a null pointer, just like an unknown property, but
// only the number writes outValue64.
void* KitHTMLMailer::Get(int property, int index, int* outLength, int64_t* outValue64)
{
    long long value = 0;
    switch (property)
    {
    case M::kAttachmentFile:
    case M::kAttachmentName:
        if (CheckIndex(property, index) != kGNKitOK)
            return nullptr;
        return TextResult(property == M::kAttachmentFile ? mAttachments[static_cast<size_t>(index)].mFile
                                                         : mAttachments[static_cast<size_t>(index)].mName,
                          outLength);
    case M::kFrom:
        return TextResult(mFrom, outLength);
    case M::kLastReply:
        return TextResult(mLastReply, outLength);
    case M::kMailServer:
        return TextResult(mServer, outLength);
    case M::kMessageText:
        return TextResult(mBody, outLength);
    case M::kPassword:
        return TextResult(mPassword, outLength);
    case M::kSendTo:
        return TextResult(mSendTo, outLength);
    case M::kSubject:
        return TextResult(mSubject, outLength);
    case M::kUser:
        return TextResult(mUser, outLength);
    case M::kAttachmentCount:
        value = static_cast<long long>(mAttachments.size());
        break;
    case M::kMailPort:
        value = mPort;
        break;
    case M::kHTMLBody:
        value = mHTMLBody ? 1 : 0;
        break;
    case M::kUseTLS:
        value = mUseTLS ? 1 : 0;
        break;
    case M::kTLSStartMode:
        value = mStartMode;
        break;
    case M::kTimeout:
        value = mTimeoutSeconds;
        break;
    default:
        return nullptr;
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerResult(value);
}

// Stores values without touching an open connection. Server, port, user, password, TLS mode and
// time-out are read by PrepareHandle, so changes to them count from the next Connect; the message
// fields are read at each Send.
int KitHTMLMailer::Set(int property, int index, const void* value, int length)
{
    // Computed for text properties too, where it is merely the address and stays unused.
    const long long number = IntegerValue(value);
    switch (property)
    {
    case M::kAttachmentCount:
        if (number < 0 || number > M::kMaxAttachments)
            return Fail(kGNKitErrorInvalidArgument);
        // Growing adds blank entries and shrinking drops those at the end, so the count has to be
        // set before files and names are assigned by index.
        mAttachments.resize(static_cast<size_t>(number));
        return kGNKitOK;
    case M::kAttachmentFile:
    case M::kAttachmentName:
    {
        if (CheckIndex(property, index) != kGNKitOK)
            return Fail(M::kErrorAttachmentIndex);
        const std::string text = TextValue(value, length);
        // The name is later passed to open as a C string, which would end at the NUL and name a
        // different file.
        if (text.find('\0') != std::string::npos)
            return Fail(kGNKitErrorInvalidArgument);
        Attachment& attachment = mAttachments[static_cast<size_t>(index)];
        (property == M::kAttachmentFile ? attachment.mFile : attachment.mName) = text;
        return kGNKitOK;
    }
    case M::kFrom:
    case M::kSendTo:
    case M::kSubject:
    {
        // Addresses go into the envelope as well: ASCII only.
        const std::string text = TextValue(value, length);
        // The line breaks refused here would otherwise let a value add header lines of its own, as
        // BuildMessage inserts these texts unchanged.
        if (!IsHeaderText(text, property != M::kSubject))
            return Fail(kGNKitErrorInvalidArgument);
        (property == M::kFrom ? mFrom : property == M::kSendTo ? mSendTo : mSubject) = text;
        return kGNKitOK;
    }
    case M::kMailServer:
    {
        const std::string text = TextValue(value, length);
        if (!IsHostText(text))
            return Fail(M::kErrorInvalidServerName);
        mServer = text;
        return kGNKitOK;
    }
    case M::kMessageText:
        // Any bytes are accepted, because the body is sent as Base64.
        mBody = TextValue(value, length);
        return kGNKitOK;
    case M::kUser:
    case M::kPassword:
    {
        const std::string text = TextValue(value, length);
        // curl takes both as C strings and would cut them at a NUL.
        if (text.find('\0') != std::string::npos)
            return Fail(kGNKitErrorInvalidArgument);
        (property == M::kUser ? mUser : mPassword) = text;
        return kGNKitOK;
    }
    case M::kMailPort:
        if (number < 0 || number > kMaxPort)
            return Fail(kGNKitErrorInvalidArgument);
        mPort = static_cast<int>(number);
        return kGNKitOK;
    case M::kHTMLBody:
        mHTMLBody = number != 0;
        return kGNKitOK;
    case M::kUseTLS:
        mUseTLS = number != 0;
        return kGNKitOK;
    case M::kTLSStartMode:
        if (number < 0 || number > 2)
            return Fail(kGNKitErrorInvalidArgument);
        mStartMode = static_cast<int>(number);
        return kGNKitOK;
    case M::kTimeout:
        // Every wait has a bound: no time-out means the default one.
        mTimeoutSeconds =
            number > 0 && number <= INT32_MAX ? static_cast<int>(number) : M::kDefaultTimeoutSeconds;
        return kGNKitOK;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitHTMLMailer::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    switch (method)
    {
    case M::kConfig:
        if (paramCount < 1 || params == nullptr || params[0] == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        return Configure(TextValue(params[0], lengths != nullptr ? lengths[0] : 0));
    case M::kConnect:
        return Connect();
    case M::kDisconnect:
        Disconnect();
        return kGNKitOK;
    // Clears the message and the last reply but leaves the server, the login and the connection,
    // so another mail can go out on the same session.
    case M::kResetHeaders:
        mFrom.clear();
        mSendTo.clear();
        mSubject.clear();
        mBody.clear();
        mAttachments.clear();
        mLastReply.clear();
        mLastReplyCode = 0;
        return kGNKitOK;
    case M::kSend:
        return Send();
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

// The TLS helper sees the setting first. When it returns true the name was its own and result
// tells whether the value was accepted; only other names are compared here.
int KitHTMLMailer::Configure(const std::string& text)
{
    const KitSetting setting(text);
    if (!setting.HasValue())
        return Fail(kGNKitErrorInvalidArgument);
    const std::string& value = setting.Value();
    int result = kGNKitOK;
    if (mTLS.Configure(setting.Name(), value, result))
        return result == kGNKitOK ? kGNKitOK : Fail(result);
    if (setting.Is(M::kConfigOverrideFilename))
    {
        if (strcasecmp(value.c_str(), "true") == 0)
            mOverrideFilename = true;
        else if (strcasecmp(value.c_str(), "false") == 0)
            mOverrideFilename = false;
        else
            return Fail(kGNKitErrorInvalidArgument);
        return kGNKitOK;
    }
    return Fail(kGNKitErrorInvalidArgument);
}

// Creates the handle with the options that hold for its whole life. mCurl must be null on entry,
// which Connect ensures through Disconnect, or the former handle would leak. The local strings may
// go out of scope because curl copies string options.
int KitHTMLMailer::PrepareHandle()
{
    mCurl = curl_easy_init();
    if (mCurl == nullptr)
        return Fail(kGNKitErrorNoBuffers);
    // Mode 1 speaks TLS from the first byte (smtps). Mode 2, or mUseTLS in mode 0, starts in plain
    // text and upgrades.
    const bool implicitTLS = mStartMode == 1;
    const bool tls = implicitTLS || mStartMode == 2 || mUseTLS;
    const std::string host = mServer.find(':') != std::string::npos ? "[" + mServer + "]" : mServer;
    const std::string url =
        std::string(implicitTLS ? "smtps://" : "smtp://") + host + ":" + std::to_string(mPort);
    const long timeout = mTimeoutSeconds;

    CURL* c = mCurl;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Stops curl from using signals for its time-outs, which would disturb a host program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // Together with the next option this ends a transfer that stays below one byte per second for
    // the time-out. A stalled server is given up, while a large mail that keeps moving may take
    // longer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    // The debug callback runs only in verbose mode. Besides the trail, mLastReply and
    // mLastReplyCode depend on it, and so does the protocol error in MapResult.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &KitHTMLMailer::DebugCallback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &KitHTMLMailer::DiscardCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &KitHTMLMailer::ReadCallback);
    curl_easy_setopt(c, CURLOPT_READDATA, this);
    if (tls)
    {
        // STARTTLS is required, never tried: a server without it gets no mail.
        if (!implicitTLS)
            curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to match the host name; the option above checks
        // only the chain.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        // Sets the lowest accepted version, not the only one.
        curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        const std::string caFile = KitTLS::GetCAFile();
        const std::string caFolder = KitTLS::GetCAFolder();
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, caFolder.c_str());
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &KitHTMLMailer::SSLContextCallback);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, this);
    }
    // Without a user name curl makes no attempt to log in.
    if (!mUser.empty())
    {
        curl_easy_setopt(c, CURLOPT_USERNAME, mUser.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, mPassword.c_str());
    }
    return kGNKitOK;
}

// Opens and logs in a session by running a harmless command. On success the handle keeps the
// connection; on failure it is destroyed, so mCurl is not null only when a later Send or
// Disconnect can use it.
int KitHTMLMailer::Connect()
{
    if (mServer.empty())
        return Fail(M::kErrorNoServer);
    Disconnect();
    const int prepared = PrepareHandle();
    if (prepared != kGNKitOK)
        return prepared;
    // A command that needs no recipient: the connection is kept for Send.
    curl_easy_setopt(mCurl, CURLOPT_CUSTOMREQUEST, "NOOP");
    const int result = Perform();
    // Back to the default, so that the command does not linger on the handle Send uses.
    curl_easy_setopt(mCurl, CURLOPT_CUSTOMREQUEST, nullptr);
    if (result != kGNKitOK)
    {
        // Keeps the clean-up of the failed session out of the trail.
        curl_easy_setopt(mCurl, CURLOPT_VERBOSE, 0L);
        curl_easy_cleanup(mCurl);
        mCurl = nullptr;
        return result;
    }
    mConnected = true;
    return kGNKitOK;
}

// Does nothing without a handle, so it may be called at any time. The debug callback is still
// active here, so the trail shows the QUIT; OnDebug keeps the reply to it out of mLastReply.
void KitHTMLMailer::Disconnect()
{
    if (mCurl == nullptr)
        return;
    // Cleaning up sends QUIT on the open connection.
    curl_easy_cleanup(mCurl);
    mCurl = nullptr;
    mConnected = false;
}

// Addresses are checked before any network traffic. A connection made here stays open after the
// mail, so the next Send reuses it.
int KitHTMLMailer::Send()
{
    const std::string from = EnvelopeAddress(mFrom);
    const std::string to = EnvelopeAddress(mSendTo);
    if (from.empty())
        return Fail(M::kErrorNoSender);
    if (to.empty())
        return Fail(M::kErrorNoRecipient);
    if (!mConnected)
    {
        const int connected = Connect();
        if (connected != kGNKitOK)
            return connected;
    }
    // Comes before the mail options are set, so an unreadable attachment fails before the server
    // hears of a new mail.
    const int built = BuildMessage();
    if (built != kGNKitOK)
        return built;

    const std::string envelopeFrom = "<" + from + ">";
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    if (recipients == nullptr)
        return Fail(kGNKitErrorNoBuffers);
    curl_easy_setopt(mCurl, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    curl_easy_setopt(mCurl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(mCurl, CURLOPT_UPLOAD, 1L);
    int result = Perform();
    // curl does not copy the recipient list, so the handle must let go of it before it is freed.
    // Switching the upload off returns the handle to its idle state.
    curl_easy_setopt(mCurl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(mCurl, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(recipients);
    // Closes the attachments, whether or not the mail went out.
    mOpenFiles.clear();
    mPieces.clear();
    // A file that shrank after its size was taken delivers fewer bytes than mTotalBytes, so the
    // reports may stop short, say at 97. With mLastPercent at 99 and the counts equal,
    // ReportTransfer yields the closing 100.
    if (result == kGNKitOK && mLastPercent < 100)
    {
        mSentBytes = mTotalBytes;
        mLastPercent = 99;
        ReportTransfer();
        if (mCallbackFailure != 0)
            result = Fail(mCallbackFailure);
    }
    return result;
}

int KitHTMLMailer::Perform()
{
    // Starts with a fresh reader, so half a line from an earlier run is not joined to the new
    // replies.
    mReplyReader = KitSmtpReply();
    mLastReply.clear();
    mLastReplyCode = 0;
    mInSasl = false;
    mCallbackFailure = 0;
    // A Disconnect before this run may have left it set, and OnDebug would then ignore the replies
    // of the new session.
    mQuitting = false;
    const CURLcode result = curl_easy_perform(mCurl);
    return result == CURLE_OK ? kGNKitOK : MapResult(result);
}

// Turns a curl failure into one of the component's codes. The order is from specific to general: a
// failure noted by a callback, then curl's own cause, then the server's refusal, then a lost
// connection.
int KitHTMLMailer::MapResult(CURLcode result)
{
    // curl reports only that a callback aborted; the real cause is here, so it takes precedence.
    if (mCallbackFailure != 0)
        return Fail(mCallbackFailure);
    long verifyResult = 0;
    switch (result)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
        return Fail(kGNKitErrorHostNotFound);
    case CURLE_COULDNT_CONNECT:
    {
        long osError = 0;
        curl_easy_getinfo(mCurl, CURLINFO_OS_ERRNO, &osError);
        return Fail(osError != 0 ? ErrnoToCode(static_cast<int>(osError)) : kGNKitErrorConnectionRefused);
    }
    case CURLE_OPERATION_TIMEDOUT:
        return Fail(M::kErrorTimeout);
    case CURLE_PEER_FAILED_VERIFICATION:
        return Fail(kGNKitErrorTLSVerify);
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
        // A rejected certificate can also surface as a general handshake failure, so the
        // verifier's result decides between the two codes. It starts at 0, which is X509_V_OK, and
        // so means a handshake error if curl has nothing to add.
        curl_easy_getinfo(mCurl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        return Fail(verifyResult != X509_V_OK ? kGNKitErrorTLSVerify : kGNKitErrorTLSHandshake);
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return Fail(kGNKitErrorTLSLibrary);
    case CURLE_OUT_OF_MEMORY:
        return Fail(kGNKitErrorNoBuffers);
    default:
        break;
    }
    // Tested before the dropped connection: a server that answers 421 and hangs up is reported by
    // its reply. A refused login, such as 535, also ends here.
    if (mLastReplyCode >= 400)
        return Fail(M::kErrorProtocol);
    if (result == CURLE_GOT_NOTHING || result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR)
        return Fail(M::kErrorConnectionDropped);
    return Fail(M::kErrorCommunication);
}

// Lays out the pieces in sending order and adds up their exact size for the progress reports.
// Short texts are held in memory; attachments are only opened here and are encoded later by
// ReadMessage, so their size does not matter for memory.
int KitHTMLMailer::BuildMessage()
{
    mPieces.clear();
    mOpenFiles.clear();
    std::string head;
    head += "From: " + mFrom + "\r\n";
    head += "To: " + mSendTo + "\r\n";
    head += "Subject: " + mSubject + "\r\n";
    head += "Date: " + DateText() + "\r\n";
    head += "Message-ID: <" + RandomHex(16) + "@" + MessageIDDomain(EnvelopeAddress(mFrom)) + ">\r\n";
    head += "MIME-Version: 1.0\r\n";
    const std::string textHeaders = std::string("Content-Type: ") + (mHTMLBody ? "text/html" : "text/plain") +
                                    "; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const std::string body = Base64Lines(reinterpret_cast<const unsigned char*>(mBody.data()), mBody.size());
    mTotalBytes = 0;
    auto addText = [this](std::string text)
    {
        mTotalBytes += text.size();
        Piece piece;
        piece.mText = std::move(text);
        mPieces.push_back(std::move(piece));
    };
    if (mAttachments.empty())
    {
        addText(head + textHeaders + body);
    }
    else
    {
        // '_' is not in the Base64 alphabet used for mail, so "=_" cannot occur in an encoded body
        // or attachment and the boundary cannot be mistaken for content.
        const std::string boundary = "=_QC_" + RandomHex(12);
        addText(head + "Content-Type: multipart/mixed; boundary=\"" + boundary +
                "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n--" + boundary + "\r\n" +
                textHeaders + body);
        for (const Attachment& attachment : mAttachments)
        {
            const int fd =
                RetryOnInterrupt([&] { return open(attachment.mFile.c_str(), O_RDONLY | O_CLOEXEC); });
            struct stat status = {};
            // Only a regular file has an st_size that tells how much will be read, which the total
            // below relies on.
            if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            {
                // The descriptor has no owner yet at this point, so it is closed by hand.
                if (fd >= 0)
                    close(fd);
                const std::string description =
                    std::string(CodeText(M::kErrorAttachmentFile)) + ": " + attachment.mFile;
                void* params[] = {IntegerResult(M::kErrorAttachmentFile),
                                  const_cast<char*>(description.c_str())};
                int lengths[] = {0, 0};
                RaiseEvent(M::kError, 2, params, lengths);
                mOpenFiles.clear();
                mPieces.clear();
                return Fail(M::kErrorAttachmentFile);
            }
            // From here the vector owns the descriptor. It stays open until the send is over, so
            // renaming or deleting the file meanwhile has no effect.
            mOpenFiles.push_back(std::make_unique<UniqueDescriptor>(fd));
            const std::string name =
                EncodedWord(mOverrideFilename && !attachment.mName.empty() ? attachment.mName
                                                                           : BaseName(attachment.mFile));
            addText(
                "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + name +
                "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
                name + "\"\r\n\r\n");
            Piece file;
            // Pieces refer to files by position in mOpenFiles; a negative mFile marks a text
            // piece.
            file.mFile = static_cast<int>(mOpenFiles.size() - 1);
            mPieces.push_back(std::move(file));
            mTotalBytes += Base64LinesSize(static_cast<unsigned long long>(status.st_size));
        }
        // Base64Lines ends its output with CRLF, so this boundary starts on a line of its own;
        // after an empty file the blank line behind the part's headers serves for that.
        addText("--" + boundary + "--\r\n");
    }
    // Rewinds the state ReadMessage carries between calls. mLastPercent starts at -1 so that 0
    // percent is reported as well.
    mPieceIndex = 0;
    mPieceOffset = 0;
    mEncoded.clear();
    mEncodedOffset = 0;
    mSentBytes = 0;
    mLastPercent = -1;
    return kGNKitOK;
}

// Fills curl's buffer from the current position and keeps that position in members, as a piece may
// span many calls and one call may span many pieces. Returning 0, once the pieces are used up,
// tells curl that the message is complete.
size_t KitHTMLMailer::ReadMessage(char* buffer, size_t size)
{
    size_t written = 0;
    while (written < size && mPieceIndex < mPieces.size())
    {
        const Piece& piece = mPieces[mPieceIndex];
        if (piece.mFile < 0)
        {
            const size_t count = std::min(size - written, piece.mText.size() - mPieceOffset);
            memcpy(buffer + written, piece.mText.data() + mPieceOffset, count);
            written += count;
            mPieceOffset += count;
            if (mPieceOffset == piece.mText.size())
            {
                ++mPieceIndex;
                mPieceOffset = 0;
            }
            continue;
        }
        // The encoded chunk is used up, or none was read yet. With a 1000-byte buffer, a full
        // chunk of 1404 bytes gives 1000 in one call and 404 in the next before the file is read
        // again.
        if (mEncodedOffset == mEncoded.size())
        {
            // Whole chunks of 57-byte lines, so that only the file's end
            // gives a short line.
            unsigned char chunk[kFileChunk];
            size_t filled = 0;
            const int fd = mOpenFiles[static_cast<size_t>(piece.mFile)]->Get();
            // read may return less than asked before the end of the file, and encoding such a part
            // would put padding in the middle.
            while (filled < kFileChunk)
            {
                const ssize_t got =
                    RetryOnInterrupt([&] { return read(fd, chunk + filled, kFileChunk - filled); });
                if (got < 0)
                {
                    mCallbackFailure = M::kErrorAttachmentFile;
                    return CURL_READFUNC_ABORT;
                }
                if (got == 0)
                    break;
                filled += static_cast<size_t>(got);
            }
            mEncoded = Base64Lines(chunk, filled);
            mEncodedOffset = 0;
            // End of file. mEncoded is empty and its offset 0, which is the state the next file
            // piece needs to begin reading.
            if (filled == 0)
            {
                ++mPieceIndex;
                continue;
            }
        }
        const size_t count = std::min(size - written, mEncoded.size() - mEncodedOffset);
        memcpy(buffer + written, mEncoded.data() + mEncodedOffset, count);
        written += count;
        mEncodedOffset += count;
    }
    mSentBytes += written;
    ReportTransfer();
    // Also picks up a failure that Trail left since the last call, so a refused trail event stops
    // the mail here.
    return mCallbackFailure != 0 ? static_cast<size_t>(CURL_READFUNC_ABORT) : written;
}

void KitHTMLMailer::ReportTransfer()
{
    if (mTotalBytes == 0)
        return;
    // A file that grew after its size was taken would exceed the total; the limit keeps the
    // percentage at 100.
    const unsigned long long sent = std::min(mSentBytes, mTotalBytes);
    // Rounds down, so 1999 of 2000 bytes are 99 and 100 appears only when the total is reached.
    // The next test lets each percentage through once, however many reads fall into it.
    const int percent = static_cast<int>(sent * 100 / mTotalBytes);
    if (percent <= mLastPercent)
        return;
    mLastPercent = percent;
    void* params[] = {IntegerResult(percent)};
    int lengths[] = {0};
    const int result = RaiseEvent(M::kTransfer, 1, params, lengths);
    if (result != 0)
        mCallbackFailure = result;
}

void KitHTMLMailer::Trail(int direction, const std::string& text)
{
    void* params[] = {IntegerResult(direction), const_cast<char*>(text.c_str())};
    int lengths[] = {0, 0};
    const int result = RaiseEvent(M::kProtocolTrail, 2, params, lengths);
    // The first failure is kept, as later ones are often its consequence. curl is not stopped from
    // here; ReadMessage, MapResult or Send act on the value.
    if (result != 0 && mCallbackFailure == 0)
        mCallbackFailure = result;
}

void KitHTMLMailer::OnDebug(curl_infotype type, const char* data, size_t size)
{
    switch (type)
    {
    case CURLINFO_TEXT:
        for (const std::string& line : SplitLines(data, size))
            Trail(M::kTrailInfo, line);
        break;
    case CURLINFO_HEADER_IN:
        // curl may hand over replies in pieces of any size, so the reader joins them and returns
        // only complete lines.
        for (const SmtpReplyLine& line : mReplyReader.Feed(data, size))
        {
            // A line without a code leaves the last reply as it was, and so does the answer to
            // QUIT, so the caller still sees the reply that mattered.
            if (line.mCode != 0 && !mQuitting)
            {
                mLastReply = line.mText;
                mLastReplyCode = line.mCode;
                // 334 asks for another SASL response, so masking goes on; another final code, such
                // as 235 or 535, ends the exchange.
                if (line.mLast && line.mCode != 334)
                    mInSasl = false;
            }
            Trail(M::kTrailServer, line.mText);
        }
        break;
    case CURLINFO_HEADER_OUT:
        // Commands only; the message itself (DATA_OUT) never reaches the trail.
        for (const std::string& line : SplitLines(data, size))
        {
            // Noted as the command leaves, so that it is in force when the reply arrives.
            if (strcasecmp(line.c_str(), "QUIT") == 0)
                mQuitting = true;
            Trail(M::kTrailClient, MaskClientLine(line, mInSasl));
        }
        break;
    default:
        break;
    }
}

size_t KitHTMLMailer::ReadCallback(char* buffer, size_t size, size_t count, void* self)
{
    try
    {
        return static_cast<KitHTMLMailer*>(self)->ReadMessage(buffer, size * count);
    }
    catch (...)
    {
        // No exception may cross curl; the send ends and reports the failure.
        static_cast<KitHTMLMailer*>(self)->mCallbackFailure = kGNKitErrorNoBuffers;
        return CURL_READFUNC_ABORT;
    }
}

// Claims all bytes as taken. A smaller count would make curl end the transfer with a write error,
// and without this function it would print replies to standard output.
size_t KitHTMLMailer::DiscardCallback(char* /*buffer*/, size_t size, size_t count, void* /*self*/)
{
    return size * count;
}

int KitHTMLMailer::DebugCallback(CURL* /*handle*/, curl_infotype type, char* data, size_t size, void* self)
{
    try
    {
        static_cast<KitHTMLMailer*>(self)->OnDebug(type, data, size);
    }
    catch (...)
    {
        // No exception may cross curl; the send reports the failure after.
        static_cast<KitHTMLMailer*>(self)->mCallbackFailure = kGNKitErrorNoBuffers;
    }
    return 0;
}

// Runs when curl sets up a TLS context, before the handshake. It stores the component in the
// context, because OpenSSL's verify callback has no parameter for user data.
CURLcode KitHTMLMailer::SSLContextCallback(CURL* /*handle*/, void* context, void* self)
{
    SSL_CTX* sslContext = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_app_data(sslContext, self);
    SSL_CTX_set_verify(sslContext, SSL_VERIFY_PEER, &KitHTMLMailer::VerifyCallback);
    return CURLE_OK;
}

int KitHTMLMailer::VerifyCallback(int verdict, X509_STORE_CTX* store)
{
    // Reports the server's certificate; the verdict stays OpenSSL's.
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return verdict;
    try
    {
        // The way back to the component runs from the store to its connection, from there to the
        // context, and to the pointer SSLContextCallback left in it.
        SSL* connection =
            static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* self = static_cast<KitHTMLMailer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(connection)));
        X509* certificate = X509_STORE_CTX_get_current_cert(store);
        if (self == nullptr || certificate == nullptr)
            return verdict;
        char subject[512] = {};
        // Cuts a longer name to fit the buffer and ends it with NUL.
        X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
        void* params[] = {subject, IntegerResult(verdict == 1 ? 1 : 0)};
        int lengths[] = {0, 0};
        // The result is not used: the event informs and cannot overrule the verification.
        self->RaiseEvent(M::kServerCertificate, 2, params, lengths);
    }
    catch (...)
    {
        // No exception may cross OpenSSL; a lost report leaves the verdict,
        // which is what decides, as it was.
    }
    return verdict;
}
} // namespace gnkit

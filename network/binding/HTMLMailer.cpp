/*
 * Wraps one mailer object of the kit: setters store values in it, and Connect, Send and the other
 * methods act on what it holds. Events raised during a call enter the static Dispatch, which picks
 * an adapter from kHandlers by event number; the adapter unpacks the raw parameters and calls the
 * matching virtual handler. A handler's exception waits in mEventFailure until CallMethod raises
 * it, so methods go through CallMethod, while property calls go to the kit directly.
 */
#include "network/binding/HTMLMailer.h"

#include "network/binding/GNKitEventGuard.h"
#include "network/binding/GNKitCalls.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

#include <cstdint>

namespace
{
namespace M = GNKitHTMLMailer;

using Handler = int (*)(HTMLMailer& target, int paramCount, void* params[]);

long long IntegerParam(void* param)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(param));
}

// Handlers receive an empty text instead of null, so an override can build a string from it
// without a check.
const char* TextParam(void* param)
{
    const char* text = static_cast<const char*>(param);
    return text != nullptr ? text : "";
}

// Like the other adapters, this one checks the parameter count before reading the array; with too
// few parameters the handler is not called and the kit gets 0.
int OnTransfer(HTMLMailer& target, int paramCount, void* params[])
{
    return paramCount < 1 ? 0 : target.FireTransfer(static_cast<int>(IntegerParam(params[0])));
}

int OnServerCertificate(HTMLMailer& target, int paramCount, void* params[])
{
    return paramCount < 2 ? 0
                          : target.FireServerCertificate(TextParam(params[0]),
                                                         static_cast<int>(IntegerParam(params[1])));
}

int OnError(HTMLMailer& target, int paramCount, void* params[])
{
    return paramCount < 2 ? 0
                          : target.FireError(static_cast<int>(IntegerParam(params[0])), TextParam(params[1]));
}

int OnProtocolTrail(HTMLMailer& target, int paramCount, void* params[])
{
    return paramCount < 2
               ? 0
               : target.FireProtocolTrail(static_cast<int>(IntegerParam(params[0])), TextParam(params[1]));
}

// Index N - 1 handles event N.
const Handler kHandlers[] = {OnTransfer, OnServerCertificate, OnError, OnProtocolTrail};

// Packs the number into a pointer-sized argument, the reverse of IntegerParam; the pointer is
// never read through.
void* IntegerValue(int value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}
} // namespace

// The forwarding call throws by itself when the kit is unbound, so the null check below covers
// only a kit that is bound but could not make the object.
HTMLMailer::HTMLMailer() : mHandle(GNKitHTMLMailerCreate(&HTMLMailer::Dispatch, this, "", 0))
{
    if (mHandle == nullptr)
        throw GNException(kGNMsgInternalNetworkError, GString("HTMLMailer"));
}

HTMLMailer::~HTMLMailer()
{
    // Needs no check for an unbound kit, because the forwarding call then does nothing.
    GNKitHTMLMailerDestroy(mHandle);
}

int HTMLMailer::Dispatch(void* object, int eventID, int paramCount, void* params[], int /*lengths*/[])
{
    HTMLMailer& target = *static_cast<HTMLMailer*>(object);
    // Numbers outside the table are answered with 0 before it is indexed. With four handlers,
    // event 4 uses index 3, while events 0 and 5 return here.
    if (eventID < 1 || eventID > static_cast<int>(sizeof kHandlers / sizeof kHandlers[0]))
        return 0;
    return GNKitGuardedEvent(target, target.mEventFailure,
                             [&](HTMLMailer& mailer)
                             { return kHandlers[eventID - 1](mailer, paramCount, params); });
}

int HTMLMailer::CallMethod(int method, int paramCount, void* params[], int lengths[])
{
    const int result = GNKitHTMLMailerDo(mHandle, method, paramCount, params, lengths, nullptr);
    if (mEventFailure != nullptr)
    {
        // Taking the failure out before rethrowing leaves the mailer usable: the next call starts
        // with no stored failure.
        std::exception_ptr failure = nullptr;
        std::swap(failure, mEventFailure);
        std::rethrow_exception(failure);
    }
    return result;
}

// Null is sent as an empty text, so passing null clears to empty instead of handing the kit a null
// pointer. Length 0 means the text ends at its terminator.
int HTMLMailer::SetText(int property, int index, const char* text)
{
    return GNKitHTMLMailerSet(mHandle, property, index, text != nullptr ? text : "", 0);
}

int HTMLMailer::SetInteger(int property, int value)
{
    return GNKitHTMLMailerSet(mHandle, property, 0, IntegerValue(value), 0);
}

int HTMLMailer::SetAttachmentCount(int count)
{
    return SetInteger(M::kAttachmentCount, count);
}

// The index reaches the kit without a range check here; the kit's result is passed back to the
// caller.
int HTMLMailer::SetAttachmentFile(int index, const char* path)
{
    return SetText(M::kAttachmentFile, index, path);
}

int HTMLMailer::SetAttachmentName(int index, const char* name)
{
    return SetText(M::kAttachmentName, index, name);
}

int HTMLMailer::SetFrom(const char* from)
{
    return SetText(M::kFrom, 0, from);
}

int HTMLMailer::SetMailPort(int port)
{
    return SetInteger(M::kMailPort, port);
}

// With a positive length, host need not end in a zero: "mailhost:25" with length 8 sends just
// "mailhost". With a length of 0 or less, host is not read and may be null.
int HTMLMailer::SetMailServer(const char* host, int length)
{
    // An empty host goes as an empty text; a length of 0 would mean "up to
    // the terminator".
    return length > 0 ? GNKitHTMLMailerSet(mHandle, M::kMailServer, 0, host, length)
                      : SetText(M::kMailServer, 0, "");
}

int HTMLMailer::SetMessageText(const char* text)
{
    return SetText(M::kMessageText, 0, text);
}

int HTMLMailer::SetHTMLBody(int flag)
{
    return SetInteger(M::kHTMLBody, flag);
}

int HTMLMailer::SetPassword(const char* password)
{
    return SetText(M::kPassword, 0, password);
}

int HTMLMailer::SetSendTo(const char* sendTo)
{
    return SetText(M::kSendTo, 0, sendTo);
}

int HTMLMailer::SetUseTLS(int flag)
{
    return SetInteger(M::kUseTLS, flag);
}

int HTMLMailer::GetUseTLS() const
{
    return static_cast<int>(GetIntegerProperty(M::kUseTLS));
}

int HTMLMailer::SetTLSStartMode(int mode)
{
    return SetInteger(M::kTLSStartMode, mode);
}

int HTMLMailer::SetSubject(const char* subject)
{
    return SetText(M::kSubject, 0, subject);
}

int HTMLMailer::SetTimeout(int seconds)
{
    return SetInteger(M::kTimeout, seconds);
}

int HTMLMailer::SetUser(const char* user)
{
    return SetText(M::kUser, 0, user);
}

std::string HTMLMailer::GetLastReply() const
{
    return GetTextProperty(M::kLastReply);
}

// The value comes back in the pointer itself, so a null result reads as 0 and cannot be told from
// a stored zero.
long long HTMLMailer::GetIntegerProperty(int property) const
{
    return IntegerParam(GNKitHTMLMailerGet(mHandle, property, 0, nullptr, nullptr));
}

// Text is copied only when the kit reports a positive length; there is no fallback to the
// terminator. Null and zero length both give an empty string.
std::string HTMLMailer::GetTextProperty(int property, int index) const
{
    int length = 0;
    const char* text =
        static_cast<const char*>(GNKitHTMLMailerGet(mHandle, property, index, &length, nullptr));
    return text != nullptr && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

int HTMLMailer::Config(const char* setting)
{
    // Unlike SetText, this does not replace null, so the caller must supply a zero-terminated
    // setting.
    void* params[] = {const_cast<char*>(setting)};
    int lengths[] = {0};
    return CallMethod(M::kConfig, 1, params, lengths);
}

int HTMLMailer::Connect()
{
    return CallMethod(M::kConnect, 0, nullptr, nullptr);
}

int HTMLMailer::Disconnect()
{
    return CallMethod(M::kDisconnect, 0, nullptr, nullptr);
}

int HTMLMailer::ResetHeaders()
{
    return CallMethod(M::kResetHeaders, 0, nullptr, nullptr);
}

// Takes no arguments: the message is whatever the setters have placed in the kit object. An
// exception from a handler that runs during the send comes out of this call.
int HTMLMailer::Send()
{
    return CallMethod(M::kSend, 0, nullptr, nullptr);
}

// Returns the kit's pointer without copying it or checking for null.
const char* HTMLMailer::GetLastError() const
{
    return GNKitHTMLMailerGetLastError(mHandle);
}

int HTMLMailer::GetLastErrorCode() const
{
    return GNKitHTMLMailerGetLastErrorCode(mHandle);
}

// The default handlers return 0, the same answer Dispatch gives for an event it does not know. An
// override's return value goes back to the kit.
int HTMLMailer::FireTransfer(int)
{
    return 0;
}

// accepted arrives by value, so changing it in an override has no effect outside; the return value
// is the handler's only answer to the kit.
int HTMLMailer::FireServerCertificate(const char*, int)
{
    return 0;
}

int HTMLMailer::FireError(int, const char*)
{
    return 0;
}

int HTMLMailer::FireProtocolTrail(int, const char*)
{
    return 0;
}

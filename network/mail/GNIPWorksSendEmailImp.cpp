/*
 * Sends one message through the kit's mailer, which the holder wraps. Send clears the results of
 * the previous run, lets Prepare load the message and settings into the mailer, attaches the
 * progress object, then connects, sends and disconnects. Kit calls report failure by a nonzero
 * code, which Fail combines with the current step, the server's last reply and the messages or
 * trail gathered by the holder. The mailer and the error texts are shared by all these steps, so
 * one object can run only one send at a time.
 */
#include "network/mail/GNIPWorksSendEmailImp.h"
#include "foundation/text/GStdStringBridge.h"

#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/binding/HTMLMailer.h"
#include "network/mail/GNEmailComposer.h"
#include "network/mail/GNEmailKitErrors.h"
#include "network/errors/GNMessageIDs.h"

#include <cstdint>
#include <limits>
#include <string>

namespace
{
constexpr int kImplicitTLSPort = 465;
constexpr int kImplicitTLS = 1;
constexpr int kStartTLS = 2;
constexpr int kPortMask = 0xFFFF;
constexpr const char* kOverrideFilename = "OverrideFilename=true";

// An empty text gives an empty buffer whose data may be null, and std::string must not be built
// from a null pointer. The length comes from the buffer, so no terminator is needed.
std::string EncodedWord(const GString& text)
{
    const GBuffer word = EncodeBase64Text(text, true);
    return std::string(word.GetData() != nullptr ? word.GetData() : "", word.GetLength());
}

// Drops the progress object at the end of every send, also on an exception.
template <class Holder> class ProgressScope
{
public:
    // SetProgress also records the progress value of this moment as the start of the transfer, so
    // the value must be in order before the scope is built.
    ProgressScope(Holder& holder, GProgressor* progress) : mHolder(holder) { mHolder.SetProgress(progress); }
    ~ProgressScope() { mHolder.SetProgress(nullptr); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Holder& mHolder;
};
} // namespace

template <class T>
GNIPWorksSendEmailImp<T>::GNIPWorksSendEmailImp(GNIPWorksBaseHTMLMailerImp<T>* holder) : mHolder(holder)
{
}

// The holder belongs to this object alone; copying is deleted in the class, which rules out a
// second delete.
template <class T> GNIPWorksSendEmailImp<T>::~GNIPWorksSendEmailImp()
{
    delete mHolder;
}

template <class T>
void GNIPWorksSendEmailImp<T>::SetAuthentication(const GString& user, const GString& password)
{
    mUser = user;
    mPassword = password;
}

// Kept as an int because Prepare passes it straight to SetHTMLBody. Without a call the value is 1,
// so the body goes as HTML by default.
template <class T> void GNIPWorksSendEmailImp<T>::SetMailerFlag(bool flag)
{
    mMailerFlag = flag ? 1 : 0;
}

// Needs a holder, which Send has checked. Each call replaces both error texts.
template <class T> void GNIPWorksSendEmailImp<T>::Fail(int stepMessage, int kitCode)
{
    mErrorText = GNEmailErrorText(stepMessage, kitCode, GString::FromUTF8(mHolder->GetLastReply().c_str()));
    // A message from the kit's error event is preferred as the detail. ClearForSend emptied it at
    // the start, so it belongs to this send.
    if (!mHolder->GetLastMessage().IsEmpty())
    {
        mErrorDetails = mHolder->GetLastMessage();
        return;
    }
    mErrorDetails = GString();
    const GTable<GString>& trail = mHolder->GetTrail();
    // Without a kit message the kept trail lines, at most five, are joined oldest first with line
    // feeds between them and none at the end.
    for (int i = 0; i < trail.GetCount(); ++i)
    {
        if (i > 0)
            mErrorDetails += GString("\n");
        mErrorDetails += trail[i];
    }
}

// Stops at the first nonzero kit code. outStepMessage is set before the calls it describes, so on
// return it names the step that failed.
template <class T>
int GNIPWorksSendEmailImp<T>::Prepare(const GBuffer& server, int port, const GString& recipientAddress,
                                      const GString& recipientName, const GString& senderAddress,
                                      const GString& senderName, const GString& subject, const GString& body,
                                      const GTable<GPathName>& attachments, int& outStepMessage)
{
    T& mailer = *mHolder;
    outStepMessage = kGNMsgInitializingStep;
    if (int result = mailer.ResetHeaders())
        return result;
    outStepMessage = kGNMsgSettingServerStep;
    if (int result = mailer.SetMailServer(server.GetData(), server.GetLength()))
        return result;
    outStepMessage = kGNMsgSettingPortStep;
    // Only the low 16 bits of the port go to the kit: 65561 becomes 25.
    if (int result = mailer.SetMailPort(port & kPortMask))
        return result;
    // Everything from here to the end, including addresses, body and attachments, reports its
    // failure as the initializing step.
    outStepMessage = kGNMsgInitializingStep;
    // The start mode matters only when the holder was built with TLS on. Port 465 speaks TLS from
    // the first byte; on other ports the connection begins in plain text and is upgraded by
    // STARTTLS.
    if (mailer.GetUseTLS() != 0)
    {
        if (int result = mailer.SetTLSStartMode(port == kImplicitTLSPort ? kImplicitTLS : kStartTLS))
            return result;
    }
    // Credentials and addresses go as UTF-8; the kit refuses what an address
    // may not hold.
    if (!mUser.IsEmpty())
    {
        if (int result = mailer.SetUser(ToStdString(mUser, GUTF8Encoding::GetInstance()).c_str()))
            return result;
    }
    if (!mPassword.IsEmpty())
    {
        if (int result = mailer.SetPassword(ToStdString(mPassword, GUTF8Encoding::GetInstance()).c_str()))
            return result;
    }
    // Without a name the recipient is the bare address, while the sender below keeps its angle
    // brackets even then. Names are Base64 encoded, so quotes or line ends in them do not reach
    // the header as such.
    const std::string recipient = recipientName.IsEmpty()
                                      ? ToStdString(recipientAddress, GUTF8Encoding::GetInstance())
                                      : EncodedWord(recipientName) + "<" +
                                            ToStdString(recipientAddress, GUTF8Encoding::GetInstance()) + ">";
    if (int result = mailer.SetSendTo(recipient.c_str()))
        return result;
    const std::string sender = senderName.IsEmpty()
                                   ? "<" + ToStdString(senderAddress, GUTF8Encoding::GetInstance()) + ">"
                                   : "\"" + EncodedWord(senderName) + "\" <" +
                                         ToStdString(senderAddress, GUTF8Encoding::GetInstance()) + ">";
    if (int result = mailer.SetFrom(sender.c_str()))
        return result;
    if (int result = mailer.SetSubject(EncodedWord(subject).c_str()))
        return result;
    if (int result = mailer.SetHTMLBody(mMailerFlag))
        return result;
    if (int result = mailer.SetMessageText(ToStdString(body, GUTF8Encoding::GetInstance()).c_str()))
        return result;
    mailer.Config(kOverrideFilename);
    mailer.SetAttachmentCount(attachments.GetCount());
    // The count has to be set before the entries are addressed by index. The name shown to the
    // recipient goes as UTF-8, but the file to open is given in the path's native bytes, which
    // need not be UTF-8.
    for (int i = 0; i < attachments.GetCount(); ++i)
    {
        int result = mailer.SetAttachmentName(
            i, ToStdString(attachments[i].GetName(), GUTF8Encoding::GetInstance()).c_str());
        if (result == 0)
            result = mailer.SetAttachmentFile(i, attachments[i].GetNativeBytes().c_str());
        if (result != 0)
            return result;
    }
    // Passed on at each send, so a changed timeout takes effect with the next one.
    mailer.SetTimeout(mTimeoutSeconds);
    return 0;
}

template <class T>
bool GNIPWorksSendEmailImp<T>::Send(const GBuffer& server, int port, const GString& recipientAddress,
                                    const GString& recipientName, const GString& senderAddress,
                                    const GString& senderName, const GString& subject, const GString& body,
                                    const GTable<GPathName>& attachments, const void* /*reserved*/,
                                    GProgressor* progress)
{
    // Without a holder nothing is tried and no error text is produced.
    if (mHolder == nullptr)
        return false;
    mErrorText = GString();
    mErrorDetails = GString();
    mHolder->ClearForSend();

    int stepMessage = kGNMsgInitializingStep;
    // Runs before the progress object is attached, so transfer events raised here move nothing.
    const int prepared = Prepare(server, port, recipientAddress, recipientName, senderAddress, senderName,
                                 subject, body, attachments, stepMessage);
    if (prepared != 0)
    {
        Fail(stepMessage, prepared);
        return false;
    }

    if (progress != nullptr)
    {
        // HandleTransfer spreads the percentage from the start value to the maximum. With a start
        // of 0 and a maximum of -1 there would be no span and it would count plain percents, so
        // both get usable values first.
        if (progress->GetValue() == -1)
            progress->ForceValue(0);
        if (progress->GetMaximum() == -1)
            progress->SetMaximum(std::numeric_limits<int64_t>::max());
        progress->SetText(GStringManager::GetString(kGNMsgSendingMessage));
    }
    ProgressScope<GNIPWorksBaseHTMLMailerImp<T>> scope(*mHolder, progress);

    T& mailer = *mHolder;
    if (int result = mailer.Connect())
    {
        Fail(kGNMsgConnectingStep, result);
        return false;
    }
    int sent = 0;
    // The connection is open from here on, so an exception must close it before passing out. The
    // error texts stay empty in that case, and the scope still drops the progress object.
    try
    {
        sent = mailer.Send();
    }
    catch (...)
    {
        mailer.Disconnect();
        throw;
    }
    // Done before the result is looked at, so the progress reaches its maximum for a refused
    // message as well.
    if (progress != nullptr)
        progress->SetValue(progress->GetMaximum());
    mailer.Disconnect();
    if (sent != 0)
    {
        Fail(kGNMsgSendingStep, sent);
        return false;
    }
    return true;
}

// The member functions are defined in this source file, so a further mailer class needs its own
// instantiation here, or its users will not link.
template class GNIPWorksSendEmailImp<HTMLMailer>;

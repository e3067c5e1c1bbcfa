#pragma once

// The holder of the kit's mailer, over the kit class T: it keeps the
// progress object of the running send, the kit's error messages (in the
// component base) and the last lines of the protocol trail, and forwards
// T's events to its own handlers.

#include "foundation/core/GProgressor.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"
#include "network/component/GNIPWorksComponent.h"

#include <cstdint>
#include <limits>

template <class T> class GNIPWorksBaseHTMLMailerImp : public GNIPWorksComponent<T>
{
public:
    static constexpr int kMaxTrailLines = 5;

    GNIPWorksBaseHTMLMailerImp() { mTrail.SetCapacity(kMaxTrailLines); }
    ~GNIPWorksBaseHTMLMailerImp() override = default;

    virtual void HandleTransfer(int percent);
    virtual void HandleServerCertificate(const char* subject, int accepted);
    virtual void HandleError(int code, const char* description);
    virtual void HandleProtocolTrail(int direction, const char* text);

    int FireTransfer(int percent) override
    {
        HandleTransfer(percent);
        return 0;
    }
    int FireServerCertificate(const char* subject, int accepted) override
    {
        HandleServerCertificate(subject, accepted);
        return 0;
    }
    int FireError(int code, const char* description) override
    {
        HandleError(code, description);
        return 0;
    }
    int FireProtocolTrail(int direction, const char* text) override
    {
        HandleProtocolTrail(direction, text);
        return 0;
    }

    // The progress object of a send (null between sends); its value when
    // the send began.
    void SetProgress(GProgressor* progress)
    {
        mProgress = progress;
        mProgressStart = progress != nullptr ? progress->GetValue() : 0;
    }
    GProgressor* GetProgress() const { return mProgress; }
    const GTable<GString>& GetTrail() const { return mTrail; }
    // The most recent kept message (empty when none came).
    const GString& GetLastMessage() const { return mLastMessage; }
    // Kept messages and trail, at the start of a send.
    void ClearForSend()
    {
        this->ClearMessages();
        mLastMessage = GString();
        mTrail.RemoveAll();
    }

private:
    GProgressor* mProgress = nullptr;
    int64_t mProgressStart = 0;
    GTable<GString> mTrail;
    GString mLastMessage;
};

template <class T> void GNIPWorksBaseHTMLMailerImp<T>::HandleTransfer(int percent)
{
    if (mProgress == nullptr)
        return;
    // In 128 bits: percent times the span overflows 64 bits for large maxima.
    const __int128 start = mProgressStart;
    const __int128 maximum = mProgress->GetMaximum();
    __int128 value = maximum > start ? start + percent * (maximum - start) / 100 : start + percent;
    value = value > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max() : value;
    value = value < std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::min() : value;
    mProgress->SetValue(static_cast<int64_t>(value));
}

template <class T> void GNIPWorksBaseHTMLMailerImp<T>::HandleServerCertificate(const char*, int)
{
    // The kit's verdict stands.
}

template <class T> void GNIPWorksBaseHTMLMailerImp<T>::HandleError(int, const char* description)
{
    mLastMessage = GString::FromUTF8(description);
    this->AddMessage(mLastMessage);
}

template <class T> void GNIPWorksBaseHTMLMailerImp<T>::HandleProtocolTrail(int direction, const char* text)
{
    GString line(direction == 0   ? "Client: "
                 : direction == 1 ? "Server: "
                 : direction == 2 ? "Info: "
                                  : "Unknown: ");
    line += GString::FromUTF8(text);
    if (mTrail.GetCount() >= kMaxTrailLines)
        mTrail.Remove(0);
    mTrail.Append(line);
}

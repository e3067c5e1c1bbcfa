/*
 * Keeps a sliding window of recent messages and joins them into one text on request.
 */
#include "network/component/GNIPWorksComponentBase.h"

GNIPWorksComponentBase::GNIPWorksComponentBase()
{
    mMessages.SetCapacity(kMaxMessages);
}

GNIPWorksComponentBase::~GNIPWorksComponentBase() = default;

void GNIPWorksComponentBase::AddMessage(const GString& message)
{
    // Making room before appending keeps the count at ten or below: after an eleventh message, the
    // second to the eleventh remain.
    if (mMessages.GetCount() >= kMaxMessages)
        mMessages.Remove(0);
    mMessages.Append(message);
}

void GNIPWorksComponentBase::GetMessages(GString& out) const
{
    out = GString();
    for (int i = 0; i < mMessages.GetCount(); ++i)
    {
        if (i > 0)
            out += GString("\n");
        out += mMessages[i];
    }
}

void GNIPWorksComponentBase::ClearMessages()
{
    mMessages.RemoveAll();
}

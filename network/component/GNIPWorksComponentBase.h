#pragma once

// Common base of the layer's kit components: the last protocol messages a
// component reported, at most kMaxMessages, oldest first.

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

class GNIPWorksComponentBase
{
public:
    static constexpr int kMaxMessages = 10;

    GNIPWorksComponentBase();
    virtual ~GNIPWorksComponentBase();

    // Drops the oldest message when kMaxMessages are kept already.
    void AddMessage(const GString& message);
    // The kept messages joined with "\n"; empty when none.
    void GetMessages(GString& out) const;
    void ClearMessages();

private:
    GTable<GString> mMessages;
};

#pragma once

#include "foundation/core/GBuffer.h"

// A handle to a process-wide table of unique byte strings: equal texts share
// one entry, so names copy and compare as single pointers. Entries live until
// the process ends; handles must not be used after that.
class GInternedName
{
public:
    struct Entry
    {
        GBuffer text;
        unsigned int hash;
    };

    GInternedName() = default;

    // Points the handle at the entry of text, adding the entry when the text
    // is new. Safe on any thread.
    void Assign(const GBuffer& text);

    bool IsNull() const { return mEntry == nullptr; }
    // The entry's text; an empty buffer for a null handle.
    const GBuffer& GetText() const { return mEntry != nullptr ? mEntry->text : GBuffer::GetEmpty(); }
    const Entry* GetEntry() const { return mEntry; }

    bool operator==(const GInternedName& other) const { return mEntry == other.mEntry; }
    bool operator!=(const GInternedName& other) const { return mEntry != other.mEntry; }

private:
    const Entry* mEntry = nullptr;
};

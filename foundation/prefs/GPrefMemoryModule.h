#pragma once

// Preferences kept in memory only: Write keeps a copy of the sections, Read
// goes back to that copy.

#include "foundation/prefs/GPrefModule.h"

class GPrefMemoryModule : public GPrefModule
{
public:
    GPrefMemoryModule();
    // Preference file text in the text's own encoding; a damaged text gives
    // what was read before the damage.
    explicit GPrefMemoryModule(const GString& text);
    ~GPrefMemoryModule() override;

    void Read() override;
    void Write() override;

    // The current sections as preference file text (UTF-16, starting with
    // U+FEFF), which the text constructor reads back.
    void GetText(GString& outText) const;

private:
    SectionList mStored;
};

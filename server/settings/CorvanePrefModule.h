#pragma once

// The configuration file as a preference module: the preference file text
// with "#BEGINCONFIG" and "#ENDCONFIG" as its outer markers, in UTF-8 without
// a byte-order mark. Every write replaces the whole file atomically.

#include "foundation/files/GPathName.h"
#include "foundation/prefs/GPrefModule.h"

class CorvanePrefModule : public GPrefModule
{
public:
    // Reads the file at once. A file that cannot be read whole (not a
    // regular file, too large, holding a NUL byte, broken off before
    // "#ENDCONFIG"), or one with words that does not start with
    // "#BEGINCONFIG", raises 5206016 with "#BEGINCONFIG"; so does an error
    // while reading. A missing file or one without words gives an empty
    // module.
    explicit CorvanePrefModule(const GPathName& path);
    ~CorvanePrefModule() override;

    void Read() override;
    // Rewrites the file when the module is dirty.
    void Write() override;

private:
    GPathName mPath;
};

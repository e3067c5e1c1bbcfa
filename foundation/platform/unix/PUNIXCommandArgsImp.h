#pragma once

#include "foundation/platform/GCommandArgsImp.h"

// Builds the argument list from the texts the system hands to main().
class PUNIXCommandArgsImp : public GCommandArgsImp
{
public:
    // Zero-terminated UTF-8 texts.
    PUNIXCommandArgsImp(int argc, char** argv);
    // Zero-terminated UTF-16 texts.
    PUNIXCommandArgsImp(int argc, const unsigned short* const* argv);

private:
    void Normalize();
};

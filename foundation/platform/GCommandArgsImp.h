#pragma once

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

// Holds the argument list of a program; platform implementations fill it.
class GCommandArgsImp
{
public:
    GCommandArgsImp() = default;
    virtual ~GCommandArgsImp() = default;

    GCommandArgsImp(const GCommandArgsImp&) = delete;
    GCommandArgsImp& operator=(const GCommandArgsImp&) = delete;

    GTable<GString>& GetArguments() { return mArguments; }

protected:
    GTable<GString> mArguments;
};

#pragma once

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

class GCommandArgsImp;

// The arguments a program was started with, as UTF-16 texts. The first one is
// the program path; empty arguments are dropped and a quoted argument loses
// its enclosing quotes.
class GCommandArgs
{
public:
    GCommandArgs(int argc, char** argv);
    GCommandArgs(int argc, const unsigned short* const* argv);
    ~GCommandArgs();

    GCommandArgs(const GCommandArgs&) = delete;
    GCommandArgs& operator=(const GCommandArgs&) = delete;

    GTable<GString>& GetArguments();

private:
    GCommandArgsImp* mImp;
};

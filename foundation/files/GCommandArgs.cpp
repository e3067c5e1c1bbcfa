/*
 * Builds a PUNIXCommandArgsImp from either argument form, owns it until destruction and hands out
 * a reference into it, not a copy.
 */
#include "foundation/files/GCommandArgs.h"

#include "foundation/platform/unix/PUNIXCommandArgsImp.h"

GCommandArgs::GCommandArgs(int argc, char** argv) : mImp(new PUNIXCommandArgsImp(argc, argv)) {}

GCommandArgs::GCommandArgs(int argc, const unsigned short* const* argv)
    : mImp(new PUNIXCommandArgsImp(argc, argv))
{
}

GCommandArgs::~GCommandArgs()
{
    delete mImp;
}

GTable<GString>& GCommandArgs::GetArguments()
{
    return mImp->GetArguments();
}

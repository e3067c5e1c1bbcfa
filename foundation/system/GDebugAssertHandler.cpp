/*
 * Writes a failed assertion to gDump as a framed block, after one check that skips the work when
 * nothing would be written.
 */
#include "foundation/system/GDebugAssertHandler.h"

#include "foundation/system/GDumpStream.h"

#include <mutex>

void GDebugAssertHandler::Assert(const char* condition, const char* fileName, int32_t line)
{
    using GDump::gDump;
    if (!gDump.IsWriting())
        return;
    // Each line is a message of its own.
    gDump << std::endl;
    gDump << "---> BEGIN ASSERT <---" << std::endl;
    // Inserting a null char pointer into a std::ostream is undefined, hence the empty text.
    gDump << "Condition  : " << (condition != nullptr ? condition : "") << std::endl;
    gDump << "File name  : " << (fileName != nullptr ? fileName : "") << std::endl;
    gDump << "Line number: " << line << std::endl;
    gDump << "---> End ASSERT <---" << std::endl;
    gDump << std::endl;
}

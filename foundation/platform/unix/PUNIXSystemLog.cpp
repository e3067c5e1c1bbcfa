/*
 * Logs text as an argument of "%s", so percent signs in it stay literal.
 */
#include "foundation/platform/unix/PUNIXSystemLog.h"

#include <syslog.h>

void PUNIXWriteSystemLog(const std::string& text)
{
    ::syslog(LOG_NOTICE, "%s", text.c_str());
}

#pragma once

#include <string>

// Hands one message to the system log (syslog, notice level).
void PUNIXWriteSystemLog(const std::string& text);

#pragma once

// The server's part of the support report, asked on the calling thread
// through a connection of its own (the About tool calls it on its action
// thread). Install it as the report's server call.

#include "admin/branding/GCVASupportInfo.h"

GCVAServerSupportInfo AskServerSupportInfo();

#pragma once

#include <string>

// The endpoint a client call connects to: "http://" before a non-empty
// endpoint without a scheme, which the runtime would otherwise answer
// without an HTTP head; empty for none.
std::string MakeSoapEndpointURL(const char* endpoint);

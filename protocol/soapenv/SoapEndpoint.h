#pragma once

#include <string>

// The endpoint a client call connects to: "http://" before a non-empty
// endpoint without a scheme, which the runtime would otherwise answer
// without an HTTP head; empty for none.
std::string MakeSoapEndpointURL(const char* endpoint);

// The endpoint URL of a call under way, kept in storage for as long as the
// runtime may look at it; null when the endpoint is null.
const char* PrepareSoapEndpoint(const char* endpoint, std::string& storage);

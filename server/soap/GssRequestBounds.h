#pragma once

// A linear look at a request's body before the SOAP runtime parses it. The
// runtime's parser costs time that grows with the square of some counts (the
// attributes of one element, the namespace declarations in scope, the ids
// and references of a message), so a request of a few megabytes could hold
// a worker for minutes. The look follows the runtime's own reading of
// markup (quotes, comments, CDATA sections, processing instructions), so
// what it counts is at least what the runtime would see.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace GssRequestBounds
{
struct Limits
{
    // Attributes of one element, namespace declarations included.
    size_t mAttributesPerElement = 256;
    // Namespace declarations of the open elements together.
    size_t mNamespacesInScope = 64;
    // Attributes named id, href or ref (any prefix), in the whole message.
    size_t mIdsAndReferences = 10000;
    // Start tags in the whole message.
    size_t mElements = 200000;
};

// Fault texts of refused requests.
extern const char kTooManyAttributes[];
extern const char kTooManyNamespaces[];
extern const char kTooManyIds[];
extern const char kTooManyElements[];
extern const char kAttachmentsRefused[];

// The body is given as pieces (offset, length) of the request's bytes (the
// data of each chunk when it came chunked). Null when the request keeps
// within the limits; else the text to refuse it with. A body that the
// runtime would read as MIME or DIME attachments is refused as well:
// neither service takes attachments, and their framing would hide the
// markup from this look.
const char* Check(const std::string& request, const std::vector<std::pair<size_t, size_t>>& body,
                  const std::string& contentType, const Limits& limits = Limits());
} // namespace GssRequestBounds

// Feeds arbitrary bytes to the look at a request's body, cut into pieces at
// points the input chooses, with small limits: it never crashes, never reads
// outside its pieces, and answers null or one of its refusals.

#include "server/soap/GssRequestBounds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1 << 16)
        return 0;
    GssRequestBounds::Limits limits;
    limits.mAttributesPerElement = 1 + data[0] % 8;
    limits.mNamespacesInScope = 1 + data[0] / 8 % 8;
    limits.mIdsAndReferences = 1 + data[1] % 8;
    limits.mElements = 1 + data[1] / 8 % 32;
    const size_t step = 1 + data[2] % 64;
    // The body in pieces of step bytes, each after a separator the look
    // must skip.
    std::string request;
    std::vector<std::pair<size_t, size_t>> pieces;
    for (size_t at = 3; at < size; at += step)
    {
        const size_t length = size - at < step ? size - at : step;
        request += "\r\n<\"";
        pieces.emplace_back(request.size(), length);
        request.append(reinterpret_cast<const char*>(data) + at, length);
    }
    const char* refusal = GssRequestBounds::Check(request, pieces, "text/xml", limits);
    const char* known[] = {GssRequestBounds::kTooManyAttributes, GssRequestBounds::kTooManyNamespaces,
                           GssRequestBounds::kTooManyIds, GssRequestBounds::kTooManyElements,
                           GssRequestBounds::kAttachmentsRefused};
    bool recognised = refusal == nullptr;
    for (const char* text : known)
        recognised = recognised || std::strcmp(refusal, text) == 0;
    if (!recognised)
        std::abort();
    return 0;
}

/*
 * Implements the MIME wrapper's content file lookup and the forwarding of its error event.
 */
#include "network/binding/MIME.h"

MIME::MIME() : GNKitEventObject(GNKitComponent::kMIME) {}

MIME::~MIME() = default;

std::string MIME::GetPartContentFile(int index)
{
    void* params[] = {reinterpret_cast<void*>(static_cast<intptr_t>(index))};
    int lengths[] = {0};
    int64_t address = 0;
    // The kit returns the text's address as an integer. Zero must be caught here, because a
    // std::string cannot be built from a null pointer.
    if (CallMethod(GNKitMIME::kPartContentFile, 1, params, lengths, &address) != 0 || address == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(static_cast<intptr_t>(address)));
}

int MIME::HandleEvent(int eventID, int paramCount, void* params[], int /*lengths*/[])
{
    if (eventID != GNKitMIME::kError || paramCount < 2)
        return 0;
    return FireError(static_cast<int>(IntegerParam(params[0])), TextParam(params[1], 0));
}

int MIME::FireError(int, const std::string&)
{
    return 0;
}

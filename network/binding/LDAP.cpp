/*
 * Connects the kit's LDAP events to the virtual handlers and reads the indexed attributes. The
 * constructor registers the static Dispatch together with the object's address; Dispatch turns
 * that address back into the object and lets Deliver unpack the parameters. Whatever a handler
 * throws stops in Dispatch, which stores it in the object and answers the kit with an error code.
 */
#include "network/binding/LDAP.h"

#include "network/binding/GNKitBinding.h"

namespace
{
// Replaces null with an empty string, so handlers need no null check for the texts read this way.
const char* Text(void* param)
{
    return param != nullptr ? static_cast<const char*>(param) : "";
}
} // namespace

LDAP::LDAP() : GNKitWrapper(GNKitComponent::kLDAP, &LDAP::Dispatch, this) {}

const char* LDAP::GetAttrName(int index) const
{
    // GetBytes needs somewhere to put the length; it is dropped here and the caller gets only the
    // pointer.
    int length = 0;
    return GetBytes(GNKitLDAP::kAttrName, index, length);
}

const char* LDAP::GetAttrValue(int index) const
{
    int length = 0;
    return GetBytes(GNKitLDAP::kAttrValue, index, length);
}

int LDAP::Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[])
{
    LDAP& target = *static_cast<LDAP*>(object);
    try
    {
        return target.Deliver(eventID, paramCount, params, lengths);
    }
    catch (...)
    {
        // The exception must not unwind through the kit's frames, so it is kept in the object and
        // the kit sees only the error code.
        target.KeepEventFailure();
        return kGNKitErrorEventFailed;
    }
}

// Each case checks the count before it reads a slot: an event with too few parameters returns 0
// without reaching its handler. Slot numbers start at 0, so reading params[3] needs a count of at
// least 4.
int LDAP::Deliver(int eventID, int paramCount, void* params[], int lengths[])
{
    const auto integer = [&](int i) { return static_cast<int>(IntegerParam(params[i])); };
    switch (eventID)
    {
    case GNKitLDAP::kEventConnected:
        return paramCount >= 2 ? FireConnected(integer(0), Text(params[1])) : 0;
    case GNKitLDAP::kEventDisconnected:
        return paramCount >= 3 ? FireDisconnected(integer(0), integer(1), Text(params[2])) : 0;
    case GNKitLDAP::kEventError:
        return paramCount >= 2 ? FireError(integer(0), Text(params[1])) : 0;
    case GNKitLDAP::kEventResult:
        return paramCount >= 4 ? FireResult(integer(0), Text(params[1]), integer(2), Text(params[3])) : 0;
    case GNKitLDAP::kEventSearchComplete:
        return paramCount >= 4 ? FireSearchComplete(integer(0), Text(params[1]), integer(2), Text(params[3]))
                               : 0;
    case GNKitLDAP::kEventSearchEntry:
        return paramCount >= 2 ? FireSearchEntry(integer(0), Text(params[1])) : 0;
    case GNKitLDAP::kEventServerCert:
    {
        // The answer goes back through the fifth slot, so without a flag to write to the handler
        // is not asked.
        if (paramCount < 5 || params[4] == nullptr)
            return 0;
        int& flag = *static_cast<int*>(params[4]);
        bool accept = flag != 0;
        const int result = FireServerCertificate(static_cast<const char*>(params[0]), lengths[0],
                                                 Text(params[1]), Text(params[2]), Text(params[3]), accept);
        // Reached only when the handler returns normally; after an exception the flag still holds
        // what the kit put there.
        flag = accept ? 1 : 0;
        return result;
    }
    default:
        return 0;
    }
}

int LDAP::FireConnected(int, const char*)
{
    return 0;
}

int LDAP::FireDisconnected(int, int, const char*)
{
    return 0;
}

int LDAP::FireError(int, const char*)
{
    return 0;
}

int LDAP::FireResult(int, const char*, int, const char*)
{
    return 0;
}

int LDAP::FireSearchComplete(int, const char*, int, const char*)
{
    return 0;
}

int LDAP::FireSearchEntry(int, const char*)
{
    return 0;
}

int LDAP::FireServerCertificate(const char*, int, const char*, const char*, const char*, bool&)
{
    return 0;
}

/*
 * Makes the client calls of the management service on top of the generated gSOAP proxy. Each call
 * prepares the endpoint, then hands it with the empty action to the generated form of the same
 * name. The recv_ methods share one template that reads the result record straight from the body,
 * while send_SetPreferences writes its own request, once to count its length and once to send it.
 * The proxy is itself the soap context, so a proxy can run only one call at a time.
 */
#include "protocol/management/proxy/QCManagerProxy.h"

#include "protocol/soapenv/SoapEndpoint.h"
#include "protocol/soapenv/SoapLimits.h"

namespace GCVAServiceSoap
{

namespace
{

// Requests carry SOAPAction with an empty value; the runtime leaves the
// header out for a null action.
const char kEmptyAction[] = "";

// Reads an answer that stands bare in the body: the result record reads
// itself from the next element, whatever its name.
template <class Result> int ReceiveBare(struct soap* context, Result& result)
{
    // Resets the record before anything is read, so that members absent from the answer don't keep
    // values of an earlier call.
    result.soap_default(context);
    // The steps follow the nesting of the envelope, and the first one that fails stops the chain.
    // soap_closesock returns the error already set, so the caller still sees the cause.
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context) ||
        soap_body_begin_in(context))
        return soap_closesock(context);
    // With 1 this is only a check: an element that is no fault stays in place for the record's own
    // reader below, while a fault sets the context's error and ends the call.
    if (soap_recv_fault(context, 1))
        return context->error;
    // The null tag is what lets any element name through. The second test catches an error that
    // was set although a record came back.
    if (!result.soap_in(context, nullptr, nullptr) || context->error)
        return soap_recv_fault(context, 0);
    if (soap_body_end_in(context) || soap_envelope_end_in(context) || soap_end_recv(context))
        return soap_closesock(context);
    // On success this gives SOAP_OK; the connection is closed unless it is kept alive.
    return soap_closesock(context);
}

// Both passes of send_SetPreferences write the body through this function, so the counted and the
// sent element are the same. The last argument of soap_out is the type name that ends up as
// xsi:type; -1 means that the element gets no id.
int PutSetPreferences(struct soap* context, const Preferences& preferences)
{
    static const char kTag[] = "GCVAS:SetPreferences";
    if (soap_element_begin_out(context, kTag, 0, nullptr) ||
        preferences.soap_out(context, "inPreferences", -1, "Preferences") ||
        soap_element_end_out(context, kTag))
        return context->error;
    return SOAP_OK;
}

} // namespace

QCManagerProxy::QCManagerProxy()
{
    SetLimits();
}

QCManagerProxy::QCManagerProxy(soap_mode ioMode) : QCManagerGeneratedProxy(ioMode)
{
    SetLimits();
}

QCManagerProxy::QCManagerProxy(soap_mode inMode, soap_mode outMode) : QCManagerGeneratedProxy(inMode, outMode)
{
    SetLimits();
}

QCManagerProxy::QCManagerProxy(const struct soap& context) : QCManagerGeneratedProxy(context)
{
    // Set after the base constructor has run, so that a call made before an endpoint is assigned
    // starts from null and not from a leftover pointer.
    soap_endpoint = nullptr;
    SetLimits();
}

// Called from the body of each constructor, because the base class must have set up the context
// before limits can be put on it.
void QCManagerProxy::SetLimits()
{
    ApplySoapLimits(this);
}

std::string QCManagerProxy::MakeEndpointURL(const char* endpoint)
{
    return MakeSoapEndpointURL(endpoint);
}

// The result may point into mEndpointURL, which the next call may overwrite, so it must not be
// kept beyond the call it was made for.
const char* QCManagerProxy::PrepareEndpoint()
{
    return PrepareSoapEndpoint(soap_endpoint, mEndpointURL);
}

// The pattern for the calls below. The qualified name picks the generated form and avoids virtual
// dispatch back to this class; as usual in gSOAP proxies, that form sends the request and then
// reads the answer through the virtual send_ and recv_ methods, which is how the overrides further
// down come into play.
int QCManagerProxy::GetUserNames(UserListRV& result)
{
    return QCManagerGeneratedProxy::GetUserNames(PrepareEndpoint(), kEmptyAction, result);
}

int QCManagerProxy::AddUser(const std::string& inUserName, UserRV& result)
{
    return QCManagerGeneratedProxy::AddUser(PrepareEndpoint(), kEmptyAction, inUserName, result);
}

int QCManagerProxy::RemoveUser(const User& inUser, StringListRV& result)
{
    return QCManagerGeneratedProxy::RemoveUser(PrepareEndpoint(), kEmptyAction, inUser, result);
}

int QCManagerProxy::GetGroupIds(StringListRV& result)
{
    return QCManagerGeneratedProxy::GetGroupIds(PrepareEndpoint(), kEmptyAction, result);
}

int QCManagerProxy::GetGroupName(const std::string& inGroupId, StringRV& result)
{
    return QCManagerGeneratedProxy::GetGroupName(PrepareEndpoint(), kEmptyAction, inGroupId, result);
}

int QCManagerProxy::GetGroupInfo(const std::string& inGroupId, GroupInfoRV& result)
{
    return QCManagerGeneratedProxy::GetGroupInfo(PrepareEndpoint(), kEmptyAction, inGroupId, result);
}

int QCManagerProxy::UpdateGroupInfo(const GroupInfo& inGroupInfo, ReturnValue& result)
{
    return QCManagerGeneratedProxy::UpdateGroupInfo(PrepareEndpoint(), kEmptyAction, inGroupInfo, result);
}

int QCManagerProxy::AddGroup(const GroupInfo& inGroupInfo, StringRV& result)
{
    return QCManagerGeneratedProxy::AddGroup(PrepareEndpoint(), kEmptyAction, inGroupInfo, result);
}

int QCManagerProxy::DuplicateGroup(const std::string& inGroupId, StringRV& result)
{
    return QCManagerGeneratedProxy::DuplicateGroup(PrepareEndpoint(), kEmptyAction, inGroupId, result);
}

int QCManagerProxy::RemoveGroup(const std::string& inGroupId, StringListRV& result)
{
    return QCManagerGeneratedProxy::RemoveGroup(PrepareEndpoint(), kEmptyAction, inGroupId, result);
}

int QCManagerProxy::CheckPath(const std::string& inPath, LngStringRV& result)
{
    return QCManagerGeneratedProxy::CheckPath(PrepareEndpoint(), kEmptyAction, inPath, result);
}

int QCManagerProxy::GetRecentSynchronize(ConnectionInfoListRV& result)
{
    return QCManagerGeneratedProxy::GetRecentSynchronize(PrepareEndpoint(), kEmptyAction, result);
}

int QCManagerProxy::GetSupportInfo(StringRV& result)
{
    return QCManagerGeneratedProxy::GetSupportInfo(PrepareEndpoint(), kEmptyAction, result);
}

int QCManagerProxy::GetVersion(Version& result)
{
    return QCManagerGeneratedProxy::GetVersion(PrepareEndpoint(), kEmptyAction, result);
}

int QCManagerProxy::GetSyncServerHostInfo(HostInfo& result)
{
    return QCManagerGeneratedProxy::GetSyncServerHostInfo(PrepareEndpoint(), kEmptyAction, result);
}

int QCManagerProxy::GetPreferences(Preferences& result)
{
    return QCManagerGeneratedProxy::GetPreferences(PrepareEndpoint(), kEmptyAction, result);
}

// The reverse of the other calls: here the request is written by this class, in
// send_SetPreferences, and there is no recv_ override, so the answer is read by the generated
// code.
int QCManagerProxy::SetPreferences(const Preferences& inPreferences, int& outReturnVal)
{
    return QCManagerGeneratedProxy::SetPreferences(PrepareEndpoint(), kEmptyAction, inPreferences,
                                                   outReturnVal);
}

// The type of the result selects the template instance, so a reader for a further answer needs
// only a record with soap_default and soap_in.
int QCManagerProxy::recv_GetUserNames(UserListRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_AddUser(UserRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_RemoveUser(StringListRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetGroupIds(StringListRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetGroupName(StringRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetGroupInfo(GroupInfoRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_UpdateGroupInfo(ReturnValue& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_AddGroup(StringRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_DuplicateGroup(StringRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_RemoveGroup(StringListRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_CheckPath(LngStringRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetRecentSynchronize(ConnectionInfoListRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetSupportInfo(StringRV& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetVersion(Version& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetSyncServerHostInfo(HostInfo& result)
{
    return ReceiveBare(this, result);
}
int QCManagerProxy::recv_GetPreferences(Preferences& result)
{
    return ReceiveBare(this, result);
}

// Up to soap_connect a failure simply returns the error; from there on it also goes through
// soap_closesock, so that a half-sent request doesn't leave its connection in use.
int QCManagerProxy::send_SetPreferences(const char* endpointURL, const char* action,
                                        const Preferences& inPreferences)
{
    struct soap* context = this;
    // A null endpoint keeps the one already set. Only the pointer is stored, so the text must
    // outlive its use by the context.
    if (endpointURL != nullptr)
        soap_endpoint = endpointURL;
    soap_begin(context);
    context->encodingStyle = ""; // SOAP encoding
    soap_serializeheader(context);
    // Has to come before any output: it marks objects that are referred to more than once, and the
    // ids written later depend on that.
    inPreferences.soap_serialize(context);
    if (soap_begin_count(context))
        return context->error;
    // A trial run that only adds up the length, which HTTP needs in its head before the body is
    // sent. Modes that don't need the length skip it.
    if ((context->mode & SOAP_IO_LENGTH) &&
        (soap_envelope_begin_out(context) || soap_putheader(context) || soap_body_begin_out(context) ||
         PutSetPreferences(context, inPreferences) || soap_body_end_out(context) ||
         soap_envelope_end_out(context)))
        return context->error;
    if (soap_end_count(context))
        return context->error;
    // The writes repeat the trial run in the same order. A change to one must be made in the other
    // too, or the announced length no longer fits the body.
    if (soap_connect(context, soap_endpoint, action) || soap_envelope_begin_out(context) ||
        soap_putheader(context) || soap_body_begin_out(context) ||
        PutSetPreferences(context, inPreferences) || soap_body_end_out(context) ||
        soap_envelope_end_out(context) || soap_end_send(context))
        return soap_closesock(context);
    // The connection is left open here because the answer is still to be read from it.
    return SOAP_OK;
}

} // namespace GCVAServiceSoap

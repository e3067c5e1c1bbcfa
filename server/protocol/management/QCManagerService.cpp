/*
 * Turns an incoming management request into a call on the matching operation and sends the answer.
 * The table pairs each request element with a small function that names the reader, the answer's
 * element and type, and the handler call; dispatch looks the element up and runs that function.
 * One entry answers inside a response wrapper and so has a routine of its own. Handlers fill a
 * result record and return 0 or an error. An operation without a table entry is answered with
 * SOAP_NO_METHOD.
 */
#include "server/protocol/management/QCManagerService.h"

#include "protocol/soapenv/SoapServing.h"

namespace GCVAServiceSoap
{

namespace
{

// Reads the request, runs the handler and sends the wrapped answer itself, because
// ServeBareAnswer, which serves the other entries, sends the record without a wrapper. Each step
// runs only if the one before it returned 0.
int ServeSetPreferences(QCManagerService& service, const char* tag)
{
    GCVAS__SetPreferences request;
    GCVAS__SetPreferencesResponse response;
    // The response gets its defaults before the request is read, so a field the handler leaves
    // alone still has a defined value when it is written.
    soap_default_GCVAS__SetPreferencesResponse(&service, &response);
    // After a failed read the handler is not called, and the error held by the context goes back.
    if (ReadSoapRequest(&service, soap_get_GCVAS__SetPreferences, tag, request))
        return service.error;
    // The handler's result is stored in the context as well, so the caller finds the same error
    // there as in the return value.
    service.error = service.SetPreferences(request.inPreferences, response.outReturnVal);
    if (service.error)
        return service.error;
    // The sender takes the response as an untyped pointer, together with a function that knows its
    // real type. The two must agree: the cast has to name the type of the object passed as the
    // last argument.
    return SendSoapAnswer(
        &service,
        [](struct soap* context, const void* value)
        {
            // The empty last argument leaves xsi:type off the wrapper element.
            return soap_put_GCVAS__SetPreferencesResponse(
                context, static_cast<const GCVAS__SetPreferencesResponse*>(value),
                "GCVAS:SetPreferencesResponse", "");
        },
        &response);
}

using Operation = SoapOperation<QCManagerService>;

// In the order of the description; the request element alone chooses.
const Operation kOperations[] = {
    {"GCVAS:GetUserNames",
     [](QCManagerService& s, const char* tag)
     {
         // The template arguments are the request and the result record; they must match the
         // reader named here and the handler's parameters. The pair in braces holds the answer's
         // element name and its xsi:type. This operation takes no input, so the request parameter
         // stays unnamed.
         return ServeBareAnswer<GCVAS__GetUserNames, UserListRV>(
             s, soap_get_GCVAS__GetUserNames, tag, {"UserListRV", "UserListRV"},
             [](QCManagerService& o, GCVAS__GetUserNames&, UserListRV& r) { return o.GetUserNames(r); });
     }},
    {"GCVAS:AddUser",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__AddUser, UserRV>(s, soap_get_GCVAS__AddUser, tag, {"UserRV", "UserRV"},
                                                        [](QCManagerService& o, GCVAS__AddUser& q, UserRV& r)
                                                        { return o.AddUser(q.inUserName, r); });
     }},
    {"GCVAS:RemoveUser",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__RemoveUser, StringListRV>(
             s, soap_get_GCVAS__RemoveUser, tag, {"StringListRV", "StringListRV"},
             [](QCManagerService& o, GCVAS__RemoveUser& q, StringListRV& r)
             { return o.RemoveUser(q.inUser, r); });
     }},
    {"GCVAS:GetGroupIds",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__GetGroupIds, StringListRV>(
             s, soap_get_GCVAS__GetGroupIds, tag, {"StringListRV", "StringListRV"},
             [](QCManagerService& o, GCVAS__GetGroupIds&, StringListRV& r) { return o.GetGroupIds(r); });
     }},
    {"GCVAS:GetGroupName",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__GetGroupName, StringRV>(
             s, soap_get_GCVAS__GetGroupName, tag, {"StringRV", "StringRV"},
             [](QCManagerService& o, GCVAS__GetGroupName& q, StringRV& r)
             { return o.GetGroupName(q.inGroupId, r); });
     }},
    {"GCVAS:GetGroupInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__GetGroupInfo, GroupInfoRV>(
             s, soap_get_GCVAS__GetGroupInfo, tag, {"GroupInfoRV", "GroupInfoRV"},
             [](QCManagerService& o, GCVAS__GetGroupInfo& q, GroupInfoRV& r)
             { return o.GetGroupInfo(q.inGroupId, r); });
     }},
    {"GCVAS:UpdateGroupInfo",
     [](QCManagerService& s, const char* tag)
     {
         // The empty second text sends the record without an xsi:type.
         return ServeBareAnswer<GCVAS__UpdateGroupInfo, ReturnValue>(
             s, soap_get_GCVAS__UpdateGroupInfo, tag, {"ReturnValue", ""},
             [](QCManagerService& o, GCVAS__UpdateGroupInfo& q, ReturnValue& r)
             { return o.UpdateGroupInfo(q.inGroupInfo, r); });
     }},
    {"GCVAS:AddGroup",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__AddGroup, StringRV>(
             s, soap_get_GCVAS__AddGroup, tag, {"StringRV", "StringRV"},
             [](QCManagerService& o, GCVAS__AddGroup& q, StringRV& r)
             { return o.AddGroup(q.inGroupInfo, r); });
     }},
    {"GCVAS:DuplicateGroup",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__DuplicateGroup, StringRV>(
             s, soap_get_GCVAS__DuplicateGroup, tag, {"StringRV", "StringRV"},
             [](QCManagerService& o, GCVAS__DuplicateGroup& q, StringRV& r)
             { return o.DuplicateGroup(q.inGroupId, r); });
     }},
    {"GCVAS:RemoveGroup",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__RemoveGroup, StringListRV>(
             s, soap_get_GCVAS__RemoveGroup, tag, {"StringListRV", "StringListRV"},
             [](QCManagerService& o, GCVAS__RemoveGroup& q, StringListRV& r)
             { return o.RemoveGroup(q.inGroupId, r); });
     }},
    {"GCVAS:CheckPath",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__CheckPath, LngStringRV>(
             s, soap_get_GCVAS__CheckPath, tag, {"LngStringRV", "LngStringRV"},
             [](QCManagerService& o, GCVAS__CheckPath& q, LngStringRV& r)
             { return o.CheckPath(q.inPath, r); });
     }},
    {"GCVAS:GetRecentSynchronize",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__GetRecentSynchronize, ConnectionInfoListRV>(
             s, soap_get_GCVAS__GetRecentSynchronize, tag, {"ConnectionInfoListRV", "ConnectionInfoListRV"},
             [](QCManagerService& o, GCVAS__GetRecentSynchronize&, ConnectionInfoListRV& r)
             { return o.GetRecentSynchronize(r); });
     }},
    {"GCVAS:GetSupportInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__GetSupportInfo, StringRV>(
             s, soap_get_GCVAS__GetSupportInfo, tag, {"StringRV", "StringRV"},
             [](QCManagerService& o, GCVAS__GetSupportInfo&, StringRV& r) { return o.GetSupportInfo(r); });
     }},
    {"GCVAS:GetVersion",
     [](QCManagerService& s, const char* tag)
     {
         // Untyped as well: the pair gives the element name alone.
         return ServeBareAnswer<GCVAS__GetVersion, Version>(
             s, soap_get_GCVAS__GetVersion, tag, {"Version", ""},
             [](QCManagerService& o, GCVAS__GetVersion&, Version& r) { return o.GetVersion(r); });
     }},
    {"GCVAS:GetSyncServerHostInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBareAnswer<GCVAS__GetSyncServerHostInfo, HostInfo>(
             s, soap_get_GCVAS__GetSyncServerHostInfo, tag, {"HostInfo", ""},
             [](QCManagerService& o, GCVAS__GetSyncServerHostInfo&, HostInfo& r)
             { return o.GetSyncServerHostInfo(r); });
     }},
    {"GCVAS:GetPreferences",
     [](QCManagerService& s, const char* tag)
     {
         // Reading the preferences gives a bare, typed record, while setting them answers in a
         // wrapper, so the last two entries do not share a form.
         return ServeBareAnswer<GCVAS__GetPreferences, Preferences>(
             s, soap_get_GCVAS__GetPreferences, tag, {"Preferences", "Preferences"},
             [](QCManagerService& o, GCVAS__GetPreferences&, Preferences& r) { return o.GetPreferences(r); });
     }},
    {"GCVAS:SetPreferences", ServeSetPreferences},
};

} // namespace

// The limits are set on construction, so they hold before the first request is read.
QCManagerService::QCManagerService()
{
    SetLimits();
}

// SetLimits is not run here; the settings are those the generated copy constructor takes over.
QCManagerService::QCManagerService(const QCManagerService& other) : QCManagerGeneratedService(other) {}

QCManagerService::QCManagerService(soap_mode ioMode) : QCManagerGeneratedService(ioMode)
{
    SetLimits();
}

QCManagerService::QCManagerService(soap_mode inMode, soap_mode outMode)
    : QCManagerGeneratedService(inMode, outMode)
{
    SetLimits();
}

// Shared by the three constructors that start a fresh context, so a setting added here reaches
// them all.
void QCManagerService::SetLimits()
{
    PrepareServerContext(this);
}

int QCManagerService::dispatch()
{
    // The lookup gives null when no entry fits the request. The entry's own tag is passed on, so
    // the reader expects the element that was recognised.
    if (const Operation* operation = FindSoapOperation(*this, kOperations))
        return operation->serve(*this, operation->requestTag);
    // Sets the context's error and returns it in one step; no handler has run by then.
    return error = SOAP_NO_METHOD;
}

int QCManagerService::serve()
{
    return ServeSoapConnection(*this);
}

} // namespace GCVAServiceSoap

#include "server/protocol/management/QCManagerService.h"

#include "protocol/soapenv/SoapLimits.h"
#include "protocol/soapenv/platform/LingeringClose.h"

namespace GCVAServiceSoap
{

const char QCManagerService::kUnsupportedException[] =
    "Unsupported exception while handling server interface";

namespace
{

// Writes an answer: the envelope around one body element, counted first when
// the HTTP message needs its length.
template <class Put> int SendAnswer(QCManagerService& service, Put put)
{
    struct soap* context = &service;
    context->encodingStyle = ""; // SOAP encoding
    soap_serializeheader(context);
    if (soap_begin_count(context))
        return context->error;
    if ((context->mode & SOAP_IO_LENGTH) &&
        (soap_envelope_begin_out(context) || soap_putheader(context) || soap_body_begin_out(context) ||
         put(context) || soap_body_end_out(context) || soap_envelope_end_out(context)))
        return context->error;
    if (soap_end_count(context) || soap_response(context, SOAP_OK) || soap_envelope_begin_out(context) ||
        soap_putheader(context) || soap_body_begin_out(context) || put(context) ||
        soap_body_end_out(context) || soap_envelope_end_out(context) || soap_end_send(context))
        return context->error;
    return soap_closesock(context);
}

template <class Request> using RequestReader = Request* (*)(struct soap*, Request*, const char*, const char*);

// Reads the request element into its generated structure and the rest of
// the message; the operation is called only when all of it was read.
template <class Request>
int ReadRequest(QCManagerService& service, RequestReader<Request> read, const char* tag, Request& request)
{
    struct soap* context = &service;
    if (!read(context, &request, tag, nullptr))
        return context->error;
    if (soap_body_end_in(context) || soap_envelope_end_in(context) || soap_end_recv(context))
        return context->error;
    return SOAP_OK;
}

// One operation whose answer is its result record, bare in the body under
// the record's class name; resultType is that name for the classes derived
// from ReturnValue and empty for the others.
template <class Request, class Result, class Call>
int ServeBare(QCManagerService& service, RequestReader<Request> read, const char* tag, const char* resultTag,
              const char* resultType, Call call)
{
    Request request;
    Result result;
    result.soap_default(&service);
    if (ReadRequest(service, read, tag, request))
        return service.error;
    service.error = call(service, request, result);
    if (service.error)
        return service.error;
    result.soap_serialize(&service);
    return SendAnswer(service,
                      [&](struct soap* context) { return result.soap_put(context, resultTag, resultType); });
}

int ServeSetPreferences(QCManagerService& service, const char* tag)
{
    GCVAS__SetPreferences request;
    GCVAS__SetPreferencesResponse response;
    soap_default_GCVAS__SetPreferencesResponse(&service, &response);
    if (ReadRequest(service, soap_get_GCVAS__SetPreferences, tag, request))
        return service.error;
    service.error = service.SetPreferences(request.inPreferences, response.outReturnVal);
    if (service.error)
        return service.error;
    return SendAnswer(service,
                      [&](struct soap* context) {
                          return soap_put_GCVAS__SetPreferencesResponse(context, &response,
                                                                        "GCVAS:SetPreferencesResponse", "");
                      });
}

struct Operation
{
    const char* requestTag;
    int (*serve)(QCManagerService& service, const char* tag);
};

// In the order of the description; the request element alone chooses.
const Operation kOperations[] = {
    {"GCVAS:GetUserNames",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetUserNames, UserListRV>(
             s, soap_get_GCVAS__GetUserNames, tag, "UserListRV", "UserListRV",
             [](QCManagerService& o, GCVAS__GetUserNames&, UserListRV& r) { return o.GetUserNames(r); });
     }},
    {"GCVAS:AddUser",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__AddUser, UserRV>(s, soap_get_GCVAS__AddUser, tag, "UserRV", "UserRV",
                                                  [](QCManagerService& o, GCVAS__AddUser& q, UserRV& r)
                                                  { return o.AddUser(q.inUserName, r); });
     }},
    {"GCVAS:RemoveUser",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__RemoveUser, StringListRV>(
             s, soap_get_GCVAS__RemoveUser, tag, "StringListRV", "StringListRV",
             [](QCManagerService& o, GCVAS__RemoveUser& q, StringListRV& r)
             { return o.RemoveUser(q.inUser, r); });
     }},
    {"GCVAS:GetGroupIds",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetGroupIds, StringListRV>(
             s, soap_get_GCVAS__GetGroupIds, tag, "StringListRV", "StringListRV",
             [](QCManagerService& o, GCVAS__GetGroupIds&, StringListRV& r) { return o.GetGroupIds(r); });
     }},
    {"GCVAS:GetGroupName",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetGroupName, StringRV>(
             s, soap_get_GCVAS__GetGroupName, tag, "StringRV", "StringRV",
             [](QCManagerService& o, GCVAS__GetGroupName& q, StringRV& r)
             { return o.GetGroupName(q.inGroupId, r); });
     }},
    {"GCVAS:GetGroupInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetGroupInfo, GroupInfoRV>(
             s, soap_get_GCVAS__GetGroupInfo, tag, "GroupInfoRV", "GroupInfoRV",
             [](QCManagerService& o, GCVAS__GetGroupInfo& q, GroupInfoRV& r)
             { return o.GetGroupInfo(q.inGroupId, r); });
     }},
    {"GCVAS:UpdateGroupInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__UpdateGroupInfo, ReturnValue>(
             s, soap_get_GCVAS__UpdateGroupInfo, tag, "ReturnValue", "",
             [](QCManagerService& o, GCVAS__UpdateGroupInfo& q, ReturnValue& r)
             { return o.UpdateGroupInfo(q.inGroupInfo, r); });
     }},
    {"GCVAS:AddGroup",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__AddGroup, StringRV>(s, soap_get_GCVAS__AddGroup, tag, "StringRV", "StringRV",
                                                     [](QCManagerService& o, GCVAS__AddGroup& q, StringRV& r)
                                                     { return o.AddGroup(q.inGroupInfo, r); });
     }},
    {"GCVAS:DuplicateGroup",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__DuplicateGroup, StringRV>(
             s, soap_get_GCVAS__DuplicateGroup, tag, "StringRV", "StringRV",
             [](QCManagerService& o, GCVAS__DuplicateGroup& q, StringRV& r)
             { return o.DuplicateGroup(q.inGroupId, r); });
     }},
    {"GCVAS:RemoveGroup",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__RemoveGroup, StringListRV>(
             s, soap_get_GCVAS__RemoveGroup, tag, "StringListRV", "StringListRV",
             [](QCManagerService& o, GCVAS__RemoveGroup& q, StringListRV& r)
             { return o.RemoveGroup(q.inGroupId, r); });
     }},
    {"GCVAS:CheckPath",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__CheckPath, LngStringRV>(
             s, soap_get_GCVAS__CheckPath, tag, "LngStringRV", "LngStringRV",
             [](QCManagerService& o, GCVAS__CheckPath& q, LngStringRV& r)
             { return o.CheckPath(q.inPath, r); });
     }},
    {"GCVAS:GetRecentSynchronize",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetRecentSynchronize, ConnectionInfoListRV>(
             s, soap_get_GCVAS__GetRecentSynchronize, tag, "ConnectionInfoListRV", "ConnectionInfoListRV",
             [](QCManagerService& o, GCVAS__GetRecentSynchronize&, ConnectionInfoListRV& r)
             { return o.GetRecentSynchronize(r); });
     }},
    {"GCVAS:GetSupportInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetSupportInfo, StringRV>(
             s, soap_get_GCVAS__GetSupportInfo, tag, "StringRV", "StringRV",
             [](QCManagerService& o, GCVAS__GetSupportInfo&, StringRV& r) { return o.GetSupportInfo(r); });
     }},
    {"GCVAS:GetVersion",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetVersion, Version>(s, soap_get_GCVAS__GetVersion, tag, "Version", "",
                                                      [](QCManagerService& o, GCVAS__GetVersion&, Version& r)
                                                      { return o.GetVersion(r); });
     }},
    {"GCVAS:GetSyncServerHostInfo",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetSyncServerHostInfo, HostInfo>(
             s, soap_get_GCVAS__GetSyncServerHostInfo, tag, "HostInfo", "",
             [](QCManagerService& o, GCVAS__GetSyncServerHostInfo&, HostInfo& r)
             { return o.GetSyncServerHostInfo(r); });
     }},
    {"GCVAS:GetPreferences",
     [](QCManagerService& s, const char* tag)
     {
         return ServeBare<GCVAS__GetPreferences, Preferences>(
             s, soap_get_GCVAS__GetPreferences, tag, "Preferences", "Preferences",
             [](QCManagerService& o, GCVAS__GetPreferences&, Preferences& r) { return o.GetPreferences(r); });
     }},
    {"GCVAS:SetPreferences", ServeSetPreferences},
};

} // namespace

QCManagerService::QCManagerService()
{
    SetLimits();
}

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

void QCManagerService::SetLimits()
{
    ApplySoapLimits(this);
    AcceptOnlyRequests(this);
    InstallLingeringClose(this);
}

int QCManagerService::dispatch()
{
    (void)soap_peek_element(this);
    for (const Operation& operation : kOperations)
    {
        if (!soap_match_tag(this, tag, operation.requestTag))
            return operation.serve(*this, operation.requestTag);
    }
    return error = SOAP_NO_METHOD;
}

int QCManagerService::serve()
{
    // Outside input must never end the server: whatever an operation throws
    // is answered as a server fault before anything of the answer is sent.
    try
    {
        return ServeRequests();
    }
    catch (...)
    {
        soap_receiverfault(kUnsupportedException, nullptr);
        return soap_send_fault(this);
    }
}

int QCManagerService::BeginRequest()
{
    soap_begin(this);
    if (soap_begin_recv(this) || soap_envelope_begin_in(this) || soap_recv_header(this) ||
        soap_body_begin_in(this))
    {
        // A POST whose body is not an envelope: the runtime would close the
        // connection without a word; the peer gets the reader's fault.
        if (error == SOAP_POST)
            error = SOAP_TAG_MISMATCH;
        if (error < SOAP_STOP)
            return error = soap_send_fault(this);
        return soap_closesock(this);
    }
    return SOAP_OK;
}

int QCManagerService::ServeRequests()
{
    keep_alive = max_keep_alive + 1;
    do
    {
        if (keep_alive > 0 && max_keep_alive > 0)
            --keep_alive;
        if (BeginRequest())
        {
            if (error >= SOAP_STOP)
                continue;
            return error;
        }
        if ((dispatch() || (fserveloop && fserveloop(this))) && error && error < SOAP_STOP)
            return soap_send_fault(this);
    } while (keep_alive);
    return SOAP_OK;
}

} // namespace GCVAServiceSoap

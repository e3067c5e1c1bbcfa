/*
 * Splits synchronisation requests between two ways of answering. Dispatch first looks for the
 * request element in a table of operations that answer with a bare, typed record; each entry names
 * the reader, the handler call and the record to send. A request the table does not hold goes to
 * the generated dispatch. The order matters, since the generated code knows the table's operations
 * too and would answer them in a wrapper.
 */
#include "server/protocol/synchronize/QCSynchronizeService.h"

#include "protocol/soapenv/SoapServing.h"

namespace GCVCServiceSoap
{

namespace
{

using Operation = SoapOperation<QCSynchronizeService>;

// The operations whose result stands bare in the body, typed with its class
// name; the generated dispatch would wrap it in a response element. The
// others are the generated ones.
const Operation kBareOperations[] = {
    {"GCVC:GetListOfFilesToSync",
     [](QCSynchronizeService& s, const char* tag)
     {
         // Request type, result type, reader and handler call belong together and change together.
         // The two texts are the answer's element name and its xsi:type, here the same.
         return ServeBareAnswer<GCVC__GetListOfFilesToSync, FileInfoRV>(
             s, soap_get_GCVC__GetListOfFilesToSync, tag, {"FileInfoRV", "FileInfoRV"},
             [](QCSynchronizeService& o, GCVC__GetListOfFilesToSync& q, FileInfoRV& r)
             { return o.GetListOfFilesToSync(q.inUserName, q.inFileTypes, r); });
     }},
    {"GCVC:GetPreferredSyncInterval",
     [](QCSynchronizeService& s, const char* tag)
     {
         // The request has no fields, so its parameter stays unnamed and only the result is passed
         // on.
         return ServeBareAnswer<GCVC__GetPreferredSyncInterval, UIntRV>(
             s, soap_get_GCVC__GetPreferredSyncInterval, tag, {"UIntRV", "UIntRV"},
             [](QCSynchronizeService& o, GCVC__GetPreferredSyncInterval&, UIntRV& r)
             { return o.GetPreferredSyncInterval(r); });
     }},
    {"GCVC:SyncFile",
     [](QCSynchronizeService& s, const char* tag)
     {
         return ServeBareAnswer<GCVC__SyncFile, StringRV>(
             s, soap_get_GCVC__SyncFile, tag, {"StringRV", "StringRV"},
             [](QCSynchronizeService& o, GCVC__SyncFile& q, StringRV& r)
             { return o.SyncFile(q.inFileInfo, r); });
     }},
    {"GCVC:GetRestricted",
     [](QCSynchronizeService& s, const char* tag)
     {
         return ServeBareAnswer<GCVC__GetRestricted, BoolRV>(
             s, soap_get_GCVC__GetRestricted, tag, {"BoolRV", "BoolRV"},
             [](QCSynchronizeService& o, GCVC__GetRestricted& q, BoolRV& r)
             { return o.GetRestricted(q.inUserName, q.inPresetType, r); });
     }},
    {"GCVC:GetVersion",
     [](QCSynchronizeService& s, const char* tag)
     {
         return ServeBareAnswer<GCVC__GetVersion, VersionRV>(
             s, soap_get_GCVC__GetVersion, tag, {"VersionRV", "VersionRV"},
             [](QCSynchronizeService& o, GCVC__GetVersion&, VersionRV& r) { return o.GetVersion(r); });
     }},
    {"GCVC:Translate",
     [](QCSynchronizeService& s, const char* tag)
     {
         return ServeBareAnswer<GCVC__Translate, StringRV>(
             s, soap_get_GCVC__Translate, tag, {"StringRV", "StringRV"},
             [](QCSynchronizeService& o, GCVC__Translate& q, StringRV& r)
             { return o.Translate(q.inStringID, q.inLanguageID, r); });
     }},
    {"GCVC:RegisterClient",
     [](QCSynchronizeService& s, const char* tag)
     {
         return ServeBareAnswer<GCVC__RegisterClient, BoolReturnValue>(
             s, soap_get_GCVC__RegisterClient, tag, {"BoolReturnValue", "BoolReturnValue"},
             [](QCSynchronizeService& o, GCVC__RegisterClient& q, BoolReturnValue& r)
             { return o.RegisterClient(q.inInfo, r); });
     }},
    {"GCVC:SubscribeToFileType",
     [](QCSynchronizeService& s, const char* tag)
     {
         // The answer has the same element and type as that of RegisterClient, so a client can
         // tell the two apart only by the request it sent.
         return ServeBareAnswer<GCVC__SubscribeToFileType, BoolReturnValue>(
             s, soap_get_GCVC__SubscribeToFileType, tag, {"BoolReturnValue", "BoolReturnValue"},
             [](QCSynchronizeService& o, GCVC__SubscribeToFileType& q, BoolReturnValue& r)
             { return o.SubscribeToFileType(q.inInfo, r); });
     }},
};

} // namespace

QCSynchronizeService::QCSynchronizeService()
{
    SetLimits();
}

// SetLimits is not called here; the settings are those the generated copy constructor takes over.
QCSynchronizeService::QCSynchronizeService(const QCSynchronizeService& other)
    : QCSynchronizeGeneratedService(other)
{
}

QCSynchronizeService::QCSynchronizeService(soap_mode ioMode) : QCSynchronizeGeneratedService(ioMode)
{
    SetLimits();
}

QCSynchronizeService::QCSynchronizeService(soap_mode inMode, soap_mode outMode)
    : QCSynchronizeGeneratedService(inMode, outMode)
{
    SetLimits();
}

// Run by the constructors that start a fresh context; a setting they all need belongs here.
void QCSynchronizeService::SetLimits()
{
    PrepareServerContext(this);
}

int QCSynchronizeService::dispatch()
{
    // For GCVC:SyncFile the entry's function runs and its result is returned directly, so the
    // generated dispatch is not reached. A null result means the element is not in the table.
    if (const Operation* operation = FindSoapOperation(*this, kBareOperations))
        return operation->serve(*this, operation->requestTag);
    // Ping, UnregisterClient and CheckStatus answer in the generated
    // wrappers; anything else is the generated "no method".
    return QCSynchronizeGeneratedService::dispatch();
}

int QCSynchronizeService::serve()
{
    return ServeSoapConnection(*this);
}

} // namespace GCVCServiceSoap

/*
 * Carries a SOAP request and its answer over one context: prepare the context, open the request as
 * far as the start of its body, then write the answer once the operation has a result. The
 * context's error field links the steps, since a step that fails leaves its code there for the
 * caller.
 */
#include "protocol/soapenv/SoapServing.h"

#include "protocol/soapenv/SoapLimits.h"
#include "protocol/soapenv/platform/LingeringClose.h"

#include "envH.h"

const char kUnsupportedExceptionFault[] = "Unsupported exception while handling server interface";

void PrepareServerContext(struct soap* context)
{
    ApplySoapLimits(context);
    AcceptOnlyRequests(context);
    InstallLingeringClose(context);
}

int BeginSoapRequest(struct soap* context)
{
    soap_begin(context);
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context) ||
        soap_body_begin_in(context))
    {
        // A POST whose body is not an envelope: the runtime would close the
        // connection without a word; the peer gets the reader's fault.
        if (context->error == SOAP_POST)
            context->error = SOAP_TAG_MISMATCH;
        // Codes below SOAP_STOP can still be reported to the peer as a fault; from SOAP_STOP on,
        // the connection is just closed.
        if (context->error < SOAP_STOP)
            return context->error = soap_send_fault(context);
        return soap_closesock(context);
    }
    return SOAP_OK;
}

int SendSoapAnswer(struct soap* context, int (*put)(struct soap*, const void*), const void* value)
{
    context->encodingStyle = ""; // SOAP encoding
    soap_serializeheader(context);
    if (soap_begin_count(context))
        return context->error;
    // This pass only counts bytes, so put runs twice and must write the same content both times.
    if ((context->mode & SOAP_IO_LENGTH) &&
        (soap_envelope_begin_out(context) || soap_putheader(context) || soap_body_begin_out(context) ||
         put(context, value) || soap_body_end_out(context) || soap_envelope_end_out(context)))
        return context->error;
    if (soap_end_count(context) || soap_response(context, SOAP_OK) || soap_envelope_begin_out(context) ||
        soap_putheader(context) || soap_body_begin_out(context) || put(context, value) ||
        soap_body_end_out(context) || soap_envelope_end_out(context) || soap_end_send(context))
        return context->error;
    return soap_closesock(context);
}

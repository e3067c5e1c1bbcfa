#pragma once

// The server side shared by the SOAP services: serving one connection,
// answering a request whose result stands bare in the body, and a table of
// operations chosen by request element. Each service's dispatch() uses these
// so that every service keeps the same wire behaviour.

#include <stdsoap2.h>

#include <cstddef>

// Fault string for an exception that left an operation.
extern const char kUnsupportedExceptionFault[];

// Limits for a server context: message size, requests only, and a close
// that keeps the answer.
void PrepareServerContext(struct soap* context);

// Begins the next request: the HTTP head, the envelope, the header and the
// body start. 0 when the body is open; else the error, after answering it
// with a fault where the peer can still get one.
int BeginSoapRequest(struct soap* context);

// Writes an answer: the envelope around one body element, counted first when
// the HTTP message needs its length.
int SendSoapAnswer(struct soap* context, int (*put)(struct soap*, const void*), const void* value);

template <class Request>
using SoapRequestReader = Request* (*)(struct soap*, Request*, const char*, const char*);

// Reads the request element into its generated structure and the rest of
// the message; the operation is called only when all of it was read.
template <class Request>
int ReadSoapRequest(struct soap* context, SoapRequestReader<Request> read, const char* tag, Request& request)
{
    if (!read(context, &request, tag, nullptr))
        return context->error;
    if (soap_body_end_in(context) || soap_envelope_end_in(context) || soap_end_recv(context))
        return context->error;
    return SOAP_OK;
}

// The element name and xsi:type a bare result is written with.
struct BareAnswer
{
    const char* tag;
    const char* type;
};

// One operation whose answer is its result record, bare in the body; call
// runs the operation on the request and the result.
template <class Request, class Result, class Service, class Call>
int ServeBareAnswer(Service& service, SoapRequestReader<Request> read, const char* tag, BareAnswer answer,
                    Call call)
{
    Request request;
    Result result;
    result.soap_default(&service);
    if (ReadSoapRequest(&service, read, tag, request))
        return service.error;
    service.error = call(service, request, result);
    if (service.error)
        return service.error;
    result.soap_serialize(&service);
    struct Put
    {
        const Result* result;
        BareAnswer answer;
        static int Write(struct soap* context, const void* value)
        {
            const Put* put = static_cast<const Put*>(value);
            return put->result->soap_put(context, put->answer.tag, put->answer.type);
        }
    } put{&result, answer};
    return SendSoapAnswer(&service, Put::Write, &put);
}

// An operation of a service, chosen by its request element.
template <class Service> struct SoapOperation
{
    const char* requestTag;
    int (*serve)(Service& service, const char* tag);
};

// The operation whose request element opens the body, or null.
template <class Service, std::size_t N>
const SoapOperation<Service>* FindSoapOperation(Service& service,
                                                const SoapOperation<Service> (&operations)[N])
{
    (void)soap_peek_element(&service);
    for (const SoapOperation<Service>& operation : operations)
    {
        if (!soap_match_tag(&service, service.tag, operation.requestTag))
            return &operation;
    }
    return nullptr;
}

// Serves the requests of the connection (one, unless the context asks for
// keep-alive), each through service.dispatch(). Outside input must never end
// the server: whatever an operation throws is answered as a server fault.
template <class Service> int ServeSoapConnection(Service& service)
{
    struct soap* context = &service;
    try
    {
        context->keep_alive = context->max_keep_alive + 1;
        do
        {
            if (context->keep_alive > 0 && context->max_keep_alive > 0)
                --context->keep_alive;
            if (BeginSoapRequest(context))
            {
                if (context->error >= SOAP_STOP)
                    continue;
                return context->error;
            }
            if ((service.dispatch() || (context->fserveloop && context->fserveloop(context))) &&
                context->error && context->error < SOAP_STOP)
                return soap_send_fault(context);
        } while (context->keep_alive);
        return SOAP_OK;
    }
    catch (...)
    {
        // Nothing an operation throws ends the server: the peer gets a fault.
        soap_receiver_fault(context, kUnsupportedExceptionFault, nullptr);
        return soap_send_fault(context);
    }
}

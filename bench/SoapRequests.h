#pragma once

// A synchronisation request as a desktop client posts it: the HTTP head and
// an envelope around the body's content.

#include <string>

inline std::string SyncSoapRequest(const std::string& body)
{
    const std::string envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
                                 "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "xmlns:GCVC=\"http://www.velmora.com/QCSynchronize\"><SOAP-ENV:Body>" +
                                 body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
}

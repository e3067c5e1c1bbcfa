// The runtime's default namespace table: the four SOAP rows and the three
// services' prefixes. Each service installs its own table on its contexts;
// this one serves contexts made without a service (faults, the runtime's own
// reads).

#include "envH.h"

SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"GCVAS", "http://www.velmora.com/QCManager", nullptr, nullptr},
    {"GCVC", "http://www.velmora.com/QCSynchronize", nullptr, nullptr},
    {"GCVCC", "http://www.velmora.com/QCClientSynchronize", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

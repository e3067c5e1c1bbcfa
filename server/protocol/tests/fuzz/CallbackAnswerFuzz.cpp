// Feeds arbitrary bytes to the client callback proxy as the client's answer
// to Ping and to Update (endpoint "", so the request goes to a memory stream).
// Whatever comes back, a failed call leaves the output at its default.

#include "server/protocol/synchronize/QCClientSynchronizeProxy.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

template <class Call> void Exchange(const std::string& answer, Call call)
{
    std::istringstream in(answer);
    std::ostringstream out;
    GCVCServiceSoap::QCClientSynchronizeProxy proxy;
    proxy.soap_endpoint = "";
    proxy.is = &in;
    proxy.os = &out;
    call(proxy);
    (void)proxy.soap_fault_string();
    (void)proxy.soap_fault_detail();
    proxy.destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    Exchange(answer,
             [](GCVCServiceSoap::QCClientSynchronizeProxy& proxy)
             {
                 GCVCServiceSoap::ControlEnum pong = GCVCServiceSoap::eControl_Pong;
                 if (proxy.Ping(pong) != SOAP_OK && pong != GCVCServiceSoap::eControl_NoAnswer)
                     std::abort();
             });
    Exchange(answer,
             [](GCVCServiceSoap::QCClientSynchronizeProxy& proxy)
             {
                 GCVCServiceSoap::UpdateData update;
                 update.mFileInfo.resize(2);
                 update.mFileInfo[1].mDelete = true;
                 update.mFileInfo[1].mAttachmentIndex = -1;
                 int result = 7;
                 if (proxy.Update(update, result) != SOAP_OK && result != 0)
                     std::abort();
             });
    return 0;
}

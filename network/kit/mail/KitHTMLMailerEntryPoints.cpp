// The exported entry points of the HTMLMailer component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/mail/KitHTMLMailer.h"

#include <curl/curl.h>

GNKIT_DEFINE_ENTRY_POINTS(HTMLMailer, gnkit::KitHTMLMailer)

GNKIT_API int GNKit_HTMLMailer_CheckIndex(void* handle, int property, int index)
{
    try
    {
        const auto mailer =
            std::dynamic_pointer_cast<gnkit::KitHTMLMailer>(gnkit::KitHandleTable::Find(handle));
        return mailer != nullptr ? mailer->CheckIndex(property, index) : kGNKitErrorBadHandle;
    }
    catch (...)
    {
        // Only the table's look-up can throw (no memory): no component to ask.
        return kGNKitErrorBadHandle;
    }
}

GNKIT_API void* GNKit_HTMLMailer_StaticInit(void* /*reserved*/)
{
    // curl's global set-up; components also make sure of it when created.
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? reinterpret_cast<void*>(1) : nullptr;
}

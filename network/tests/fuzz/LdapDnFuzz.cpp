// Any bytes as a distinguished name, principal name and account name: the
// name functions must read only what they are given and return a name no
// longer than their inputs allow.

#include "foundation/core/GBasicFramework.h"
#include "network/ldap/GNLdapNames.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const GBuffer dn(data, static_cast<int>(size));
    const GBuffer commonName = GNLdapCommonNameFromDN(dn);
    if (commonName.GetLength() > dn.GetLength())
        std::abort();

    // The same bytes split three ways serve as the other arguments.
    const int third = static_cast<int>(size / 3);
    const GBuffer principal(data, third);
    const GBuffer account(data + third, third);
    const GBuffer domain(data + 2 * third, static_cast<int>(size) - 2 * third);
    for (const GBuffer* withDomain : {&domain, &GBuffer::GetEmpty()})
    {
        const GBuffer logon = GNLdapLogonName(dn, principal, account, *withDomain);
        if (logon.GetLength() >
            dn.GetLength() + principal.GetLength() + account.GetLength() + withDomain->GetLength() + 1)
            std::abort();
    }
    return 0;
}

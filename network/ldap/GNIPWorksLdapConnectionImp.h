#pragma once

// LDAP directory access over the kit's LDAP component, with the Active
// Directory sub-codes of a refused bind turned into readable texts. Every
// search and every bind starts from a fresh component, so a failure never
// leaves state behind. One thread at a time.

#include "foundation/text/GString.h"
#include "network/ldap/GNIPWorksDepLdap.h"
#include "network/ldap/GNLdapConnectionImp.h"

#include <memory>

class GNIPWorksLdapConnectionImp : public GNLdapConnectionImp
{
public:
    GNIPWorksLdapConnectionImp();
    ~GNIPWorksLdapConnectionImp() override;

    GTable<GNLdapAccount> Search(const GBuffer& filter) override;
    void Bind(const GBuffer& user, const GBuffer& password) override;
    bool Unbind() override;
    bool IsBound() override;
    bool RunOperation13() override;
    void Configure(const GBuffer& host, int port, int option17, const GBuffer& user, const GBuffer& password,
                   const GBuffer& baseDN, bool useUserDomain, bool secure) override;

    void Reset();
    // Throws the failure an event recorded, else the component's last error
    // when kitResult is not 0; resets the component first.
    void CheckResult(int kitResult, int messageID);
    void DiscoverBaseDN();
    const GBuffer& GetBaseDN() const { return mBaseDN; }
    // The current holder; replaced by every reset.
    GNIPWorksDepLdap& GetHolder() { return *mHolder; }

    // format takes %1 (the code) and %2 (the text).
    bool GetLastErrorText(const GString& format, GBuffer& out);
    bool GetKitErrorText(int kitResult, const GString& format, GBuffer& out);
    GBuffer GetUserDomain() const;
    // "Cannot connect to Active Directory server. " and the sub-code's text
    // for an Active Directory logon failure; other texts unchanged.
    static GBuffer TranslateADError(const GBuffer& text);

private:
    GBuffer mHost;
    int mPort = 0;
    GBuffer mBaseDN;
    GBuffer mUser;
    GBuffer mPassword;
    std::unique_ptr<GNIPWorksDepLdap> mHolder;
    int mOption17 = 3;
    bool mUseUserDomain = true;
    bool mSecure = false;
};

/*
 * Subclasses the kit's component so that what its event overrides record can be read back after an
 * operation. A caller sets the mode before it starts a search, then reads the result, accounts or
 * naming context through the getters.
 */
#pragma once

// The holder of one kit LDAP component: collects what its events report
// (failures, accounts of a search, the default naming context).

#include "foundation/core/GTable.h"
#include "network/binding/LDAP.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/ldap/GNLdapAccount.h"

#include <string>

// A failure recorded by the events: code -1 and no text when there is none.
struct GNLdapResult
{
    int mCode = -1;
    std::string mText;

    // Either half is enough: code 0 without a text counts as a failure too, because only -1 stands
    // for nothing recorded.
    bool IsFailure() const { return mCode != -1 || !mText.empty(); }
};

class GNIPWorksDepLdap : public GNIPWorksComponent<LDAP>
{
public:
    enum Mode
    {
        kModeReadNamingContext = 0,
        kModeCollectAccounts = 1,
        kModeNone = 2,
    };

    // Takes any int without checking it against Mode. A new holder starts with kModeNone, so the
    // mode has to be set again after each replacement.
    void SetMode(int mode) { mMode = mode; }
    void SetDomain(const GBuffer& domain) { mDomain = domain; }
    void ClearResult();
    GNLdapResult GetResult() const { return mResult; }
    // Refers to the holder's own table, so the reference is valid only as long as the holder
    // lives.
    const GTable<GNLdapAccount>& GetAccounts() const { return mAccounts; }
    void ClearAccounts() { mAccounts.RemoveAll(); }
    const GBuffer& GetDefaultNamingContext() const { return mDefaultNamingContext; }

    int FireConnected(int code, const char* text) override;
    int FireDisconnected(int value, int code, const char* text) override;
    int FireError(int code, const char* text) override;
    int FireResult(int messageID, const char* matchedDN, int code, const char* text) override;
    int FireSearchComplete(int messageID, const char* matchedDN, int code, const char* text) override;
    int FireSearchEntry(int messageID, const char* dn) override;
    int FireServerCertificate(const char* certificate, int length, const char* subject, const char* issuer,
                              const char* status, bool& accept) override;

private:
    void Record(int code, const char* text);
    void CollectAccount(const char* dn);
    void ReadNamingContext();

    int mMode = kModeNone;
    GNLdapResult mResult;
    GTable<GNLdapAccount> mAccounts;
    GBuffer mDefaultNamingContext;
    GBuffer mDomain;
    std::string mRejectionText;
    std::string mSavedText;
};

/*
 * Receives the events of an LDAP session and condenses them into one result, a list of accounts
 * and the default naming context. Connection and certificate events build up the error text, while
 * search entries are read according to mMode. Handlers return 0 whatever they record, so failures
 * are found in mResult. ClearResult resets the result and the texts kept between events, but not
 * the accounts or the naming context.
 */
#include "network/ldap/GNIPWorksDepLdap.h"

#include "network/ldap/GNLdapNames.h"

namespace
{
constexpr const char* kSeparator = "; ";

// Folds ASCII letters only and leaves other bytes, such as UTF-8 sequences, alone. Null becomes
// empty, so a missing attribute name compares like an empty one.
std::string Lower(const char* text)
{
    std::string lower = text != nullptr ? text : "";
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

GBuffer Bytes(const char* text)
{
    return text != nullptr ? GBuffer(text, static_cast<int>(std::char_traits<char>::length(text)))
                           : GBuffer();
}
} // namespace

GBuffer GNLdapKindName(int kind)
{
    switch (kind)
    {
    case kGNLdapKindUser:
        return GBuffer("User");
    case kGNLdapKindGroup:
        return GBuffer("Group");
    default:
        return GBuffer("Unknown");
    }
}

void GNIPWorksDepLdap::ClearResult()
{
    mResult = GNLdapResult();
    mRejectionText.clear();
    mSavedText.clear();
}

void GNIPWorksDepLdap::Record(int code, const char* text)
{
    mResult.mCode = code;
    mResult.mText = text != nullptr ? text : "";
}

int GNIPWorksDepLdap::FireConnected(int code, const char* text)
{
    // Success records nothing, so an earlier failure stays in the result.
    if (code == 0)
        return 0;
    Record(code, text);
    if (!mRejectionText.empty())
    {
        mResult.mText += kSeparator + mRejectionText;
        mRejectionText.clear();
    }
    // Kept for a later FireError, which would otherwise overwrite this text. With a rejection "bad
    // chain", a failure "no connect" becomes "no connect; bad chain", and an error "TLS failed"
    // after it gives "TLS failed; no connect; bad chain".
    mSavedText = mResult.mText;
    return 0;
}

int GNIPWorksDepLdap::FireDisconnected(int, int code, const char* text)
{
    if (code != 0)
        Record(code, text);
    return 0;
}

int GNIPWorksDepLdap::FireError(int code, const char* text)
{
    Record(code, text);
    if (!mSavedText.empty())
    {
        mResult.mText += kSeparator + mSavedText;
        mSavedText.clear();
    }
    return 0;
}

int GNIPWorksDepLdap::FireResult(int, const char*, int code, const char* text)
{
    if (code != 0)
        Record(code, text);
    return 0;
}

int GNIPWorksDepLdap::FireSearchComplete(int messageID, const char* matchedDN, int code, const char* text)
{
    return FireResult(messageID, matchedDN, code, text);
}

int GNIPWorksDepLdap::FireSearchEntry(int, const char* dn)
{
    // In other modes the entry is ignored.
    if (mMode == kModeCollectAccounts)
        CollectAccount(dn);
    else if (mMode == kModeReadNamingContext)
        ReadNamingContext();
    return 0;
}

int GNIPWorksDepLdap::FireServerCertificate(const char*, int, const char*, const char*, const char* status,
                                            bool& accept)
{
    // The decision in accept is only read, never changed. The status waits here until
    // FireConnected reports the failure.
    if (!accept)
        mRejectionText = status != nullptr ? status : "";
    return 0;
}

void GNIPWorksDepLdap::CollectAccount(const char* dn)
{
    GNLdapAccount account;
    account.mDN = Bytes(dn);
    account.mCommonName = GNLdapCommonNameFromDN(account.mDN);
    account.mKind = kGNLdapKindUnknown;
    GBuffer samAccountName;
    GBuffer userPrincipalName;
    const int count = GetAttrCount();
    // No step in the header, because an objectclass run advances i by more than one entry.
    for (int i = 0; i < count;)
    {
        const std::string name = Lower(GetAttrName(i));
        if (name == "objectclass")
        {
            // The classes run on through the following unnamed entries.
            int j = i;
            for (;;)
            {
                const std::string value = Lower(GetAttrValue(j));
                // The first recognised value decides the kind. For top, person, user the scan
                // stops at person with the kind User; the outer loop then passes over the unnamed
                // user entry, since an empty name matches nothing.
                if (value == "user" || value == "person")
                {
                    account.mKind = kGNLdapKindUser;
                    break;
                }
                if (value == "group")
                {
                    account.mKind = kGNLdapKindGroup;
                    break;
                }
                // A named entry starts the next attribute, so the run ends before it and the kind
                // stays unknown.
                if (j + 1 >= count || !Lower(GetAttrName(j + 1)).empty())
                    break;
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (name == "samaccountname")
            samAccountName = Bytes(GetAttrValue(i));
        else if (name == "userprincipalname")
            userPrincipalName = Bytes(GetAttrValue(i));
        else if (name == "mail")
            account.mMail = Bytes(GetAttrValue(i));
        ++i;
    }
    // Worked out after the loop because the attributes it needs may come in any order; those not
    // found are passed as empty buffers.
    account.mLogonName = GNLdapLogonName(account.mDN, userPrincipalName, samAccountName, mDomain);
    mAccounts.Append(account);
}

void GNIPWorksDepLdap::ReadNamingContext()
{
    const int count = GetAttrCount();
    for (int i = 0; i < count; ++i)
    {
        // The first match wins. Without one, mDefaultNamingContext keeps its earlier value.
        if (Lower(GetAttrName(i)) == "defaultnamingcontext")
        {
            mDefaultNamingContext = Bytes(GetAttrValue(i));
            return;
        }
    }
}

/*
 * Runs LDAP binds and searches through a holder that is thrown away and rebuilt from the stored
 * settings. Configure stores those settings and looks up the base DN when none is given; Search
 * binds with them, collects accounts in the holder, unbinds and copies the accounts out. Failures
 * pass through CheckResult, which has to read the holder before Reset replaces it. Results and
 * error texts therefore belong to the current holder and vanish with it.
 */
#include "network/ldap/GNIPWorksLdapConnectionImp.h"

#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kInvalidCredentials = 49;
constexpr int kSecurePort = 636;
constexpr int kSearchTimeLimitSeconds = 60;
constexpr int kScopeBase = 0;
constexpr int kScopeSubtree = 2;

struct SubCode
{
    const char* mCode;
    const char* mText;
};

// Searched in this order.
const SubCode kADSubCodes[] = {
    {"525", "User not found"},
    {"52e", "Invalid user credentials"},
    {"530", "Not permitted to logon at this time"},
    {"531", "Not permitted to logon at this workstation"},
    {"532", "Password expired"},
    {"533", "Account disabled"},
    {"701", "Account expired"},
    {"773", "User must reset password"},
    {"775", "User account locked"},
};

// Looks for each code anywhere in the text, so the table order decides when a text holds more than
// one. The comparison is case-sensitive: "52e" matches, "52E" does not.
const SubCode* FindSubCode(const std::string& text)
{
    for (const SubCode& entry : kADSubCodes)
    {
        if (text.find(entry.mCode) != std::string::npos)
            return &entry;
    }
    return nullptr;
}

GBuffer Filled(const GString& format, int code, const std::string& text)
{
    // Format changes its object in place, so the caller's pattern is copied first.
    GString filled = format;
    filled.Format(GString(code), ToGString(text, GUTF8Encoding::GetInstance()));
    return ToGBuffer(ToStdString(filled, GUTF8Encoding::GetInstance()));
}

void Wipe(GBuffer& secret)
{
    if (secret.GetLength() > 0)
        std::memset(secret.GetWritableCString(), 0, static_cast<size_t>(secret.GetLength()));
}
} // namespace

GNIPWorksLdapConnectionImp::GNIPWorksLdapConnectionImp() : mHolder(std::make_unique<GNIPWorksDepLdap>())
{
    mHolder->Config("InterruptImmediately=False");
}

GNIPWorksLdapConnectionImp::~GNIPWorksLdapConnectionImp()
{
    mHolder.reset();
    Wipe(mPassword);
}

void GNIPWorksLdapConnectionImp::Reset()
{
    mHolder.reset();
    mHolder = std::make_unique<GNIPWorksDepLdap>();
    mHolder->SetProtocolVersion(mOption17);
    // A new holder's domain is empty, so nothing has to be cleared when the option is off.
    if (mUseUserDomain)
        mHolder->SetDomain(GetUserDomain());
    // With mSecure set, port 636 starts TLS at once and a port such as 389 has to upgrade by
    // StartTLS. Without it there is no TLS, not even on port 636.
    mHolder->SetTLSMode(!mSecure               ? GNKitLDAP::kTLSNone
                        : mPort == kSecurePort ? GNKitLDAP::kTLSImplicit
                                               : GNKitLDAP::kTLSStartRequired);
}

void GNIPWorksLdapConnectionImp::CheckResult(int kitResult, int messageID)
{
    // Taken by value because Reset below destroys the holder that owns it. A recorded failure is
    // looked at first and throws even when kitResult is 0.
    const GNLdapResult result = mHolder->GetResult();
    if (result.IsFailure())
    {
        std::string detail = result.mText;
        // Sub-codes are looked up for code 49 only; the text of other failures goes out as it was
        // recorded.
        if (result.mCode == kInvalidCredentials)
        {
            if (const SubCode* subCode = FindSubCode(result.mText))
                detail = subCode->mText;
        }
        Reset();
        throw GNException(messageID, GString(result.mCode), ToGString(detail, GUTF8Encoding::GetInstance()));
    }
    if (kitResult != 0)
    {
        // Read before Reset, since the replacement component knows nothing of this error.
        const int code = mHolder->GetLastErrorCode();
        const std::string text = mHolder->GetLastError();
        Reset();
        throw GNException(messageID, GString(code), ToGString(text, GUTF8Encoding::GetInstance()));
    }
}

void GNIPWorksLdapConnectionImp::Bind(const GBuffer& user, const GBuffer& password)
{
    // Always afresh: returning early when already bound would report other
    // credentials as valid after one good bind.
    Reset();
    mHolder->ClearResult();
    CheckResult(mHolder->SetServerName(mHost.GetCString()), kGNMsgLdapServerNameError);
    CheckResult(mHolder->SetServerPort(mPort), kGNMsgLdapServerPortError);
    // User and password fall back separately: a user given with an empty password is paired with
    // the configured password.
    CheckResult(mHolder->SetDN((user.GetLength() != 0 ? user : mUser).GetCString()), kGNMsgLdapBindNameError);
    CheckResult(mHolder->SetPassword((password.GetLength() != 0 ? password : mPassword).GetCString()),
                kGNMsgLdapPasswordError);
    CheckResult(mHolder->LDAP::Bind(), kGNMsgLdapBindError);
}

GTable<GNLdapAccount> GNIPWorksLdapConnectionImp::Search(const GBuffer& filter)
{
    Bind(GBuffer(), GBuffer());
    // The component has one DN for two uses: the name to bind with and the base to search from.
    // The base may only be set once Bind is done.
    mHolder->SetDN(mBaseDN.GetCString());
    mHolder->SetTimeLimit(kSearchTimeLimitSeconds);
    mHolder->SetSearchScope(kScopeSubtree);
    mHolder->SetMode(GNIPWorksDepLdap::kModeCollectAccounts);
    const int result = mHolder->LDAP::Search(filter.GetCString());
    // Unbinds before the check, because CheckResult may throw and would skip it.
    Unbind();
    CheckResult(result, kGNMsgLdapSearchError);
    return mHolder->GetAccounts();
}

void GNIPWorksLdapConnectionImp::DiscoverBaseDN()
{
    Bind(GBuffer(), GBuffer());
    // An empty DN with base scope addresses the server's root entry, and "(&)" is the LDAP filter
    // that is true for any entry.
    mHolder->SetDN("");
    mHolder->SetTimeLimit(kSearchTimeLimitSeconds);
    mHolder->SetSearchScope(kScopeBase);
    mHolder->SetMode(GNIPWorksDepLdap::kModeReadNamingContext);
    mHolder->LDAP::Search("(&)");
    Unbind();
    // Only failures that events reported count here.
    CheckResult(0, kGNMsgLdapSearchError);
    // Stays empty when the holder has no naming context to give.
    mBaseDN = mHolder->GetDefaultNamingContext();
}

bool GNIPWorksLdapConnectionImp::Unbind()
{
    try
    {
        return mHolder->LDAP::Unbind() == 0;
    }
    catch (...)
    {
        // No kit or no component: nothing was bound, so nothing is undone.
        return false;
    }
}

bool GNIPWorksLdapConnectionImp::IsBound()
{
    try
    {
        return mHolder->LDAP::IsBound();
    }
    catch (...)
    {
        // No kit or no component: nothing can be bound.
        return false;
    }
}

bool GNIPWorksLdapConnectionImp::RunOperation13()
{
    try
    {
        return mHolder->Interrupt() == 0;
    }
    catch (...)
    {
        // No kit or no component: no operation runs to be interrupted.
        return false;
    }
}

void GNIPWorksLdapConnectionImp::Configure(const GBuffer& host, int port, int option17, const GBuffer& user,
                                           const GBuffer& password, const GBuffer& baseDN, bool useUserDomain,
                                           bool secure)
{
    mHost = host;
    mPort = port;
    mOption17 = option17;
    mUser = user;
    // Overwrites the old password before the new one takes its place.
    Wipe(mPassword);
    mPassword = password;
    mBaseDN = baseDN;
    mUseUserDomain = useUserDomain;
    mSecure = secure;
    // Comes after the other settings are stored, because the lookup binds with them.
    if (mBaseDN.GetLength() == 0)
        DiscoverBaseDN();
    Reset();
}

bool GNIPWorksLdapConnectionImp::GetLastErrorText(const GString& format, GBuffer& out)
{
    // Sees the current holder only: once CheckResult has thrown, the failure is gone and this
    // returns false, leaving out untouched.
    const GNLdapResult result = mHolder->GetResult();
    if (!result.IsFailure())
        return false;
    // Translation runs on the filled text, so a match replaces the caller's format as well.
    out = TranslateADError(Filled(format, result.mCode, result.mText));
    return true;
}

bool GNIPWorksLdapConnectionImp::GetKitErrorText(int kitResult, const GString& format, GBuffer& out)
{
    if (kitResult == 0)
        return false;
    out = Filled(format, mHolder->GetLastErrorCode(), mHolder->GetLastError());
    return true;
}

// "CORP\anna" gives "CORP"; a name without a backslash gives an empty domain.
GBuffer GNIPWorksLdapConnectionImp::GetUserDomain() const
{
    const std::string user = ToStdString(mUser);
    const size_t backslash = user.find('\\');
    return backslash == std::string::npos ? GBuffer() : ToGBuffer(user.substr(0, backslash));
}

// Needs both the marker and a known sub-code. "AcceptSecurityContext error, data 775" becomes
// "Cannot connect to Active Directory server. User account locked".
GBuffer GNIPWorksLdapConnectionImp::TranslateADError(const GBuffer& text)
{
    const std::string value = ToStdString(text);
    if (value.find("AcceptSecurityContext") == std::string::npos)
        return text;
    const SubCode* subCode = FindSubCode(value);
    if (subCode == nullptr)
        return text;
    return ToGBuffer(std::string("Cannot connect to Active Directory server. ") + subCode->mText);
}

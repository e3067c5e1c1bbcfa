#pragma once

// The layer's wrapper over the kit's LDAP component: properties and methods
// by name, events as virtual handlers (each does nothing and returns 0
// unless overridden). This header never meets OpenLDAP's, which names a type
// LDAP too.

#include "network/binding/GNKitWrapper.h"

class LDAP : public GNKitWrapper
{
public:
    LDAP();

    int GetAttrCount() const { return static_cast<int>(GetInteger(GNKitLDAP::kAttrCount)); }
    // Null when the index is out of range.
    const char* GetAttrName(int index) const;
    const char* GetAttrValue(int index) const;
    bool IsBound() const { return GetInteger(GNKitLDAP::kBound) != 0; }

    int SetDN(const char* dn) { return SetText(GNKitLDAP::kDN, dn); }
    int SetPassword(const char* password) { return SetText(GNKitLDAP::kPassword, password); }
    int SetProtocolVersion(int version) { return SetInteger(GNKitLDAP::kProtocolVersion, version); }
    int SetSearchScope(int scope) { return SetInteger(GNKitLDAP::kSearchScope, scope); }
    int SetServerName(const char* host) { return SetText(GNKitLDAP::kServerName, host); }
    int SetServerPort(int port) { return SetInteger(GNKitLDAP::kServerPort, port); }
    int SetTLSMode(int mode) { return SetInteger(GNKitLDAP::kTLSMode, mode); }
    int SetTimeLimit(int seconds) { return SetInteger(GNKitLDAP::kTimeLimit, seconds); }

    int Bind() { return CallMethod(GNKitLDAP::kBind, 0, nullptr, nullptr); }
    int Config(const char* setting) { return CallWithText(GNKitLDAP::kConfig, setting); }
    int Interrupt() { return CallMethod(GNKitLDAP::kInterrupt, 0, nullptr, nullptr); }
    int Search(const char* filter) { return CallWithText(GNKitLDAP::kSearch, filter); }
    int Unbind() { return CallMethod(GNKitLDAP::kUnbind, 0, nullptr, nullptr); }

    // Event handlers.
    virtual int FireConnected(int code, const char* text);
    virtual int FireDisconnected(int value, int code, const char* text);
    virtual int FireError(int code, const char* text);
    virtual int FireResult(int messageID, const char* matchedDN, int code, const char* text);
    virtual int FireSearchComplete(int messageID, const char* matchedDN, int code, const char* text);
    virtual int FireSearchEntry(int messageID, const char* dn);
    // accept arrives set after a verified handshake; clearing it refuses the
    // peer. Setting it cannot accept a peer that failed verification.
    virtual int FireServerCertificate(const char* certificate, int length, const char* subject,
                                      const char* issuer, const char* status, bool& accept);

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);
    int Deliver(int eventID, int paramCount, void* params[], int lengths[]);
};

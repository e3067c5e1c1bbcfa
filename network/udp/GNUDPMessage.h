#pragma once

// One datagram's content: the two envelope integers, the payload and, for a
// received datagram, the sender's address. Payload and address are kept
// followed by one zero byte, so they can be read as texts.

#include <vector>

// The IPv4 broadcast address.
constexpr const char* kGNUDPBroadcastAddress = "255.255.255.255";

class GNUDPMessage
{
public:
    GNUDPMessage(int first, int second);
    // The text's bytes up to its zero byte; null gives an empty payload.
    GNUDPMessage(const char* text, int first, int second);
    GNUDPMessage(const char* data, int length, int first, int second);

    void SetValues(int first, int second);
    void SetPayload(const char* data, int length);
    void SetPayload(const char* text);
    void SetAddress(const char* text);

    // A copy of the bytes and the zero byte; the length excludes the zero
    // byte. A payload never set gives length 0 and the zero byte alone.
    std::vector<char> GetPayload(int& outLength) const;
    std::vector<char> GetAddress(int& outLength) const;
    // The bytes in place, without a copy.
    const char* GetPayloadData() const { return mPayload.empty() ? "" : mPayload.data(); }
    int GetPayloadLength() const { return mPayloadLength; }

    int GetFirst() const { return mFirst; }
    int GetSecond() const { return mSecond; }

private:
    static void Store(std::vector<char>& to, int& toLength, const char* data, int length);

    int mFirst;
    int mSecond;
    std::vector<char> mPayload;
    int mPayloadLength = 0;
    std::vector<char> mAddress;
    int mAddressLength = 0;
};

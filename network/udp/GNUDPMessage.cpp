/*
 * Keeps a datagram's two integers, payload and address. Payload and address both pass through
 * Store, which puts a zero byte after the bytes but leaves it out of the stored length, and the
 * vector getters return copies in that same form.
 */
#include "network/udp/GNUDPMessage.h"

#include <cstring>

GNUDPMessage::GNUDPMessage(int first, int second) : mFirst(first), mSecond(second) {}

GNUDPMessage::GNUDPMessage(const char* text, int first, int second) : mFirst(first), mSecond(second)
{
    SetPayload(text);
}

GNUDPMessage::GNUDPMessage(const char* data, int length, int first, int second)
    : mFirst(first), mSecond(second)
{
    SetPayload(data, length);
}

void GNUDPMessage::SetValues(int first, int second)
{
    mFirst = first;
    mSecond = second;
}

void GNUDPMessage::Store(std::vector<char>& to, int& toLength, const char* data, int length)
{
    // Null data or a negative length is stored as empty content.
    if (data == nullptr || length < 0)
        length = 0;
    to.assign(data, data + length);
    // For "abc" the vector holds 4 bytes and the length is 3.
    to.push_back('\0');
    toLength = length;
}

void GNUDPMessage::SetPayload(const char* data, int length)
{
    Store(mPayload, mPayloadLength, data, length);
}

void GNUDPMessage::SetPayload(const char* text)
{
    Store(mPayload, mPayloadLength, text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

void GNUDPMessage::SetAddress(const char* text)
{
    Store(mAddress, mAddressLength, text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

namespace
{
std::vector<char> CopyWithZero(const std::vector<char>& bytes, int length, int& outLength)
{
    outLength = length;
    // Store leaves at least the zero byte, so an empty vector is one that Store has not filled.
    return bytes.empty() ? std::vector<char>(1, '\0') : bytes;
}
} // namespace

std::vector<char> GNUDPMessage::GetPayload(int& outLength) const
{
    return CopyWithZero(mPayload, mPayloadLength, outLength);
}

std::vector<char> GNUDPMessage::GetAddress(int& outLength) const
{
    return CopyWithZero(mAddress, mAddressLength, outLength);
}

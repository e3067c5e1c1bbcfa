#pragma once

// The envelope of every detection datagram: "RRRRiiiiinnnggg", ",", the
// first integer, ",", the second integer, ",", then the payload bytes. No
// terminating zero byte.

#include "foundation/core/GBuffer.h"
#include "network/udp/GNUDPMessage.h"

// The envelope integers that every sender of this system writes.
constexpr int kGNRingDefaultFirst = -1;
constexpr int kGNRingDefaultSecond = 0;

GBuffer MakeRingDatagram(const GNUDPMessage& message);
// False for bytes that are not an envelope; reads only the given length.
// Each integer is read from its own field: leading blanks, a sign, then
// digits up to the first other byte, clamped to the 32-bit range.
bool ParseRingDatagram(const char* data, int length, const char* senderAddress, GNUDPMessage& out);

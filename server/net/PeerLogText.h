#pragma once

// Text that came from a peer (a request field, a datagram, a fault), made
// fit for one log line, so that a peer can neither forge further lines nor
// fill the log.

#include <cstddef>
#include <string>
#include <string_view>

class GBuffer;
class GString;

// Bytes of peer text a log line carries unless the caller says otherwise.
constexpr size_t kPeerLogTextLimit = 1024;

// Control characters (C0, DEL, C1, the Unicode line and paragraph
// separators) and bytes that are no UTF-8 become '?'; printable text of any
// script stays as it is. Only the first limit bytes are written, never a
// character cut in two; a longer text ends in "... (N bytes)".
std::string PeerLogText(std::string_view text, size_t limit = kPeerLogTextLimit);
std::string PeerLogText(const GBuffer& bytes, size_t limit = kPeerLogTextLimit);
// As UTF-8, the stray bytes of a file name that is not UTF-8 as "\xNN".
std::string PeerLogText(const GString& text, size_t limit = kPeerLogTextLimit);

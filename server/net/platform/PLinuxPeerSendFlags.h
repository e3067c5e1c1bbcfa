#pragma once

// The flags of every send to a network peer, for the SOAP runtime's
// contexts: a peer that went away mid-answer must not raise SIGPIPE.
int PLinuxPeerSendFlags();

#pragma once

struct soap;

// Closes a server connection without losing the answer. The runtime closes
// with request bytes still unread (a fault answered before the whole request
// was read), which makes the kernel reset the connection and can throw away
// the answer before the peer reads it. With this hook the sending side is
// shut first and what the peer still sends is read and dropped until it
// closes, for at most a couple of seconds and the message size limit.
void InstallLingeringClose(struct soap* context);

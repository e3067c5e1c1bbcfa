/*
 * Returns MSG_NOSIGNAL, so a send to a closed peer fails with EPIPE.
 */
#include "server/net/platform/PLinuxPeerSendFlags.h"

#include <sys/socket.h>

int PLinuxPeerSendFlags()
{
    return MSG_NOSIGNAL;
}

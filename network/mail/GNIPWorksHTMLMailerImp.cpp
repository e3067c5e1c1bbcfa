/*
 * Sets the kit's TLS switch once, at construction; the sender's Prepare reads it back to choose
 * how TLS starts.
 */
#include "network/mail/GNIPWorksHTMLMailerImp.h"

GNIPWorksHTMLMailerImp::GNIPWorksHTMLMailerImp(bool tls)
{
    SetUseTLS(tls ? 1 : 0);
}

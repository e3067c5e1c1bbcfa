#pragma once

#include "network/binding/HTMLMailer.h"
#include "network/mail/GNIPWorksBaseHTMLMailerImp.h"

// The holder over the kit's HTMLMailer; tls sets the kit's TLS switch.
class GNIPWorksHTMLMailerImp : public GNIPWorksBaseHTMLMailerImp<HTMLMailer>
{
public:
    explicit GNIPWorksHTMLMailerImp(bool tls);
};

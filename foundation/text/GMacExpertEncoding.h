#pragma once

#include "foundation/text/GSimpleEncoding.h"

// The expert set (small capitals, old-style figures, fractions); its characters come from the glyph list, by
// name.
class GMacExpertEncoding : public GSimpleEncoding
{
public:
    GMacExpertEncoding();
    ~GMacExpertEncoding() override;

    static GMacExpertEncoding* GetInstance();
    static void SetInstance(GMacExpertEncoding* encoding);
};

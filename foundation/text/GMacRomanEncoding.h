#pragma once

#include "foundation/text/GSimpleEncoding.h"

// Mac OS Roman as PDF text uses it.
class GMacRomanEncoding : public GSimpleEncoding
{
public:
    GMacRomanEncoding();
    ~GMacRomanEncoding() override;

    static GMacRomanEncoding* GetInstance();
    static void SetInstance(GMacRomanEncoding* encoding);
};

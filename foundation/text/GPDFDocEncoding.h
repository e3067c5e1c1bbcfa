#pragma once

#include "foundation/text/GSimpleEncoding.h"

// PDF's own encoding of text strings.
class GPDFDocEncoding : public GSimpleEncoding
{
public:
    GPDFDocEncoding();
    ~GPDFDocEncoding() override;

    static GPDFDocEncoding* GetInstance();
    static void SetInstance(GPDFDocEncoding* encoding);
};

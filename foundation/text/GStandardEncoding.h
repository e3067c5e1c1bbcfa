#pragma once

#include "foundation/text/GSimpleEncoding.h"

// The standard Latin encoding of Type 1 fonts; its characters come from the glyph list, by name.
class GStandardEncoding : public GSimpleEncoding
{
public:
    GStandardEncoding();
    ~GStandardEncoding() override;

    static GStandardEncoding* GetInstance();
    static void SetInstance(GStandardEncoding* encoding);
};

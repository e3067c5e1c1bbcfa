#pragma once

#include "foundation/text/GSimpleEncoding.h"

// Windows code page 1252 as PDF text uses it; the codes it leaves free are bullets.
class GWinAnsiEncoding : public GSimpleEncoding
{
public:
    GWinAnsiEncoding();
    ~GWinAnsiEncoding() override;

    static GWinAnsiEncoding* GetInstance();
    static void SetInstance(GWinAnsiEncoding* encoding);
};

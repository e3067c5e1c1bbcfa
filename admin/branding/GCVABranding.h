#pragma once

// The application's About and splash pictures (compiled in) and its
// acknowledgements, read from "Licenses/license.txt" in the resources
// folder.

#include "qtui/about/GabBranding.h"

class GCVABranding : public GabBranding
{
public:
    std::string AboutPicturePath() override;
    // The file's text up to its first zero character; the library's
    // built-in text when the file cannot be read.
    std::string CopyrightsText() override;
    std::string SplashPicturePath() override;
};

#pragma once

// Everything of the About box that depends on the product: pictures, the
// folder that relative picture paths are resolved against, the product name
// and the acknowledgements. A plain GabBranding gives defaults; an
// application overrides what it needs. Paths are UTF-8; a path beginning
// with ":" is a Qt resource and counts as absolute.

#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

#include <QString>

#include <string>

class GabBranding
{
public:
    GabBranding() = default;
    virtual ~GabBranding();
    GabBranding(const GabBranding&) = delete;
    GabBranding& operator=(const GabBranding&) = delete;

    virtual std::string AboutPicturePath();
    // Special folder 12, else the application's resources folder.
    virtual GPathName ArtworkFolder();
    virtual GString DisplayProductName();
    virtual std::string CopyrightsText();
    virtual std::string SplashPicturePath();

    // The splash picture's seasonal variant for today, chosen once per
    // branding; the path as given when there is none.
    std::string ResolveSplashPicturePath();

    // The absolute form of a picture path: relative ones lie in the artwork
    // folder.
    QString ResolvePicturePath(const std::string& path);

private:
    std::string mResolvedSplashPicturePath;
};

/*
 * Supplies the default artwork paths, name and acknowledgements through virtual methods, and turns
 * picture paths into ones that can be opened. A splash path passes through two steps:
 * ResolveSplashPicturePath picks and remembers a seasonal variant, then ResolvePicturePath makes
 * the result absolute. The second step is needed because the first returns the path as given when
 * no variant fits.
 */
#include "qtui/about/GabBranding.h"

#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/system/GflApplicationInfo.h"
#include "qtui/about/GabDefaultCopyrightsText.h"
#include "qtui/about/GabSeasonalPicture.h"
#include "qtui/text/QtPathConversions.h"

#include <QDir>
#include <QFileInfo>

namespace
{
constexpr int kArtworkFolderID = 12;
}

GabBranding::~GabBranding() = default;

std::string GabBranding::AboutPicturePath()
{
    return "Artwork/About_Picture.png";
}

GPathName GabBranding::ArtworkFolder()
{
    try
    {
        // An empty folder and a GException both lead to the resources folder. That call stands
        // outside the try, so an error from it reaches the caller.
        GPathName folder = GFileSystem::GetSpecialFolder(kArtworkFolderID);
        if (!folder.IsEmpty())
            return folder;
    }
    catch (const GException&)
    {
    }
    return GFileSystem::GetSpecialFolder(GSpecialFolder::kResources);
}

GString GabBranding::DisplayProductName()
{
    GString name;
    if (const GflApplicationInfo* info = GflApplicationInfo::GetInstance())
        info->GetFullProductName(name);
    return name;
}

std::string GabBranding::CopyrightsText()
{
    return GabDefaultCopyrightsText();
}

std::string GabBranding::SplashPicturePath()
{
    return "Artwork/About_SplashScreen.png";
}

QString GabBranding::ResolvePicturePath(const std::string& path)
{
    const QString text = QString::fromStdString(path);
    // ":/a.png" and "/opt/a.png" come back as they are, while "Artwork/a.png" with the artwork
    // folder /r becomes "/r/Artwork/a.png".
    if (text.startsWith(QLatin1Char(':')) || QFileInfo(text).isAbsolute())
        return text;
    return QDir(GPathNameToQString(ArtworkFolder())).filePath(text);
}

std::string GabBranding::ResolveSplashPicturePath()
{
    if (!mResolvedSplashPicturePath.empty())
        return mResolvedSplashPicturePath;
    const std::string path = SplashPicturePath();
    const QFileInfo resolved(ResolvePicturePath(path));
    const QFileInfo chosen = SelectSeasonalPicture(resolved);
    // Only a variant is stored in absolute form, and an empty result would be worked out again on
    // the next call.
    if (chosen != resolved)
        mResolvedSplashPicturePath = chosen.absoluteFilePath().toStdString();
    else
        mResolvedSplashPicturePath = path;
    return mResolvedSplashPicturePath;
}

/*
 * Gives picture paths within the compiled-in resources and reads the acknowledgements from disk on
 * each call.
 */
#include "admin/branding/GCVABranding.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "qtui/text/QtPathConversions.h"

#include <QFile>

std::string GCVABranding::AboutPicturePath()
{
    return ":/QCVAResources/About.png";
}

std::string GCVABranding::CopyrightsText()
{
    QFile file(GPathNameToQString(GFileSystem::GetSpecialFolder(GSpecialFolder::kResources)) +
               QStringLiteral("/Licenses/license.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return GabBranding::CopyrightsText();
    const QByteArray bytes = file.readAll();
    // Without a zero character indexOf gives -1 and the whole text is kept; "ab", zero, "cd" gives
    // "ab".
    const qsizetype end = bytes.indexOf('\0');
    return (end < 0 ? bytes : bytes.left(end)).toStdString();
}

std::string GCVABranding::SplashPicturePath()
{
    return ":/QCVAResources/Splash.png";
}

/*
 * Builds the path of the product's data folder from the user's application-support folder and the
 * cleaned product name. It only composes text and creates no folder; the result is written to out
 * as the last step, so failures leave it untouched.
 */
#include "qtui/about/GabProductDataFolder.h"

#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

bool GetApplicationSupportFolder(std::string& out)
{
    try
    {
        const GPathName folder = GFileSystem::GetSpecialFolder(GSpecialFolder::kUserApplicationSupport);
        if (folder.IsEmpty())
            return false;
        out = ToStdString(folder);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}

bool ProductDataFolder(std::string& out)
{
    const GflApplicationInfo* info = GflApplicationInfo::GetInstance();
    std::string folder;
    if (info == nullptr || !GetApplicationSupportFolder(folder))
        return false;
    GString fullName;
    info->GetFullProductName(fullName);
    std::string name = ToStdString(fullName, GUTF8Encoding::GetInstance());
    for (char& c : name)
    {
        // The test works on UTF-8 bytes, so a two-byte letter gives two underscores: "Café 2.1"
        // becomes "Caf__ 2_1". A slash or dot is replaced too, which keeps the name a single path
        // component.
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (!keep)
            c = '_';
    }
    out = folder + "/Velmora/" + name;
    return true;
}

/*
 * Raises an exception before the server uses its data folder if the ownership, kind or permissions
 * there break its rules. CheckDataFolder looks at the folder first and then at each file, and
 * CheckItem stops at the first rule broken, so one item is reported at a time. The result
 * describes the moment of the call only.
 */
#include "server/app/GCVSDataFolder.h"

#include "foundation/errors/GCustomException.h"
#include "server/app/platform/PLinuxItemStatus.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
// "The initialization process failed." classifies the refusal.
constexpr int kInitialisationFailed = 42100011;

// Never returns, so the checks in CheckItem can follow one another without else branches.
[[noreturn]] void Refuse(const std::string& what, const std::string& native, const std::string& reason)
{
    throw GCustomException(kInitialisationFailed,
                           what + " " + native + " is refused: " + reason +
                               ". The server's data folder and its files must belong to the user the "
                               "server runs as, must not be links, and must not be writable by their "
                               "group or by others.");
}

// Gives at least four octal digits, the notation of chmod: 438 becomes "0666".
std::string ModeText(unsigned mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// Whether the item exists; refuses it when it does and is not safe.
bool CheckItem(const std::string& what, const std::string& native, bool folder)
{
    using Kind = PLinuxItemStatus::Kind;
    // Read once, so that all the checks below judge the same state of the item.
    const PLinuxItemStatus status = PLinuxItemStatus::Read(native);
    if (status.mKind == Kind::kMissing)
        return false;
    if (status.mKind == Kind::kUnknown)
        Refuse(what, native, "it cannot be examined");
    // Tested ahead of the kind, so that a link is named as such and not merely as "not a folder".
    if (status.mKind == Kind::kLink)
        Refuse(what, native, "it is a symbolic link");
    if (status.mKind != (folder ? Kind::kFolder : Kind::kRegularFile))
        Refuse(what, native, folder ? "it is not a folder" : "it is not a regular file");
    const uint32_t user = PLinuxItemStatus::GetProcessUser();
    // The owner must match exactly: an item that belongs to root is refused as well when the
    // server runs as another user.
    if (status.mOwner != user)
        Refuse(what, native,
               "it belongs to user ID " + std::to_string(status.mOwner) + ", not to the server's user ID " +
                   std::to_string(user));
    if (status.mWritableByGroupOrOthers)
        Refuse(what, native, "its group or others may write to it (mode " + ModeText(status.mMode) + ")");
    return true;
}
} // namespace

void CheckDataFolder(const GPathName& folder, const std::vector<GPathName>& files)
{
    const std::string native = folder.GetNativeBytes();
    if (!CheckItem("The data folder", native, true))
        Refuse("The data folder", native, "it does not exist");
    // The result is dropped because a file may be missing, as on a first run, while a missing
    // folder is refused above.
    for (const GPathName& file : files)
        CheckItem("The file", file.GetNativeBytes(), false);
}

#pragma once

#include <string>

// Moves items into the user's trash as the freedesktop.org trash layout
// describes: the home trash ($XDG_DATA_HOME/Trash) for items on its volume,
// otherwise the trash at the top of the item's own volume ($topdir/.Trash/uid
// when an administrator prepared it, else $topdir/.Trash-uid).
class PLinuxTrash
{
public:
    // Returns the item's path inside the trash's "files" folder; raises the
    // mapped error when the item cannot be moved.
    static std::string MoveToTrash(const std::string& path);

    // The home trash folder ($XDG_DATA_HOME/Trash, default
    // ~/.local/share/Trash), not created.
    static std::string GetHomeTrash();

    // The user's data folder: $XDG_DATA_HOME when it is an absolute path,
    // else ~/.local/share.
    static std::string GetDataHome();
    static std::string GetHome();
};

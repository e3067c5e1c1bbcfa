#pragma once

#include "foundation/files/GPathName.h"

#include <string>

// True when the item, with every link on its path resolved, lies inside the
// resolved folder (or is the folder itself). The resolved paths compare
// exactly, at a "/" boundary, so "/presets-old" is not inside "/presets".
// An item or folder that cannot be resolved is not inside.
//
// Every place that hands out a file from a preset folder checks it here, so
// a link in the folder cannot leak a file from elsewhere on the machine.
bool IsInsidePresetFolder(const GPathName& item, const GPathName& folder);

// The two steps of the check, for a walk that resolves its folder once:
// the absolute path with every link resolved (false when it cannot be), and
// the comparison of two resolved paths.
bool ResolvePresetPath(const GPathName& path, std::string& outResolved);
bool IsInsideResolvedFolder(const std::string& resolvedItem, const std::string& resolvedFolder);

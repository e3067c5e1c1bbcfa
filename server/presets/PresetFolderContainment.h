#pragma once

#include "foundation/files/GPathName.h"

// True when the item, with every link on its path resolved, lies inside the
// resolved folder (or is the folder itself). The resolved paths compare
// exactly, at a "/" boundary, so "/presets-old" is not inside "/presets".
// An item or folder that cannot be resolved is not inside.
//
// Every place that hands out a file from a preset folder checks it here, so
// a link in the folder cannot leak a file from elsewhere on the machine.
bool IsInsidePresetFolder(const GPathName& item, const GPathName& folder);

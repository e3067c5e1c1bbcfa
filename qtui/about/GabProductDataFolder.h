#pragma once

#include <string>

// The current user's application-support folder ($XDG_DATA_HOME, by default
// ~/.local/share) in out; false, out unchanged, when there is none.
bool GetApplicationSupportFolder(std::string& out);

// The product's per-user data folder in out: the application-support folder,
// "/Velmora/" and the full product name with every byte that is not an ASCII
// letter, digit or space made "_". False, out unchanged, without an
// application-support folder or application record.
bool ProductDataFolder(std::string& out);

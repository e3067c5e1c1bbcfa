#pragma once

// The server rewrites the files in its data folder as its own user, often
// root. Whoever else may change the folder could swap a file for a link to
// any file of that user's, so the folder and the server's files in it must
// belong to the server's user and be writable by nobody else.

#include "foundation/files/GPathName.h"

#include <vector>

// Raises an exception naming the path when the folder, or one of the files
// that exists, is a link, is not a folder or a regular file, belongs to a
// user other than the one the server runs as, or may be written by its
// group or by others. Links are never followed.
void CheckDataFolder(const GPathName& folder, const std::vector<GPathName>& files);

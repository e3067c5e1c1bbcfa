#pragma once

// Start and stop of the network layer, and its process-wide factory. Start,
// stop and the library folder are used from one thread at program start and
// end; between them any thread may fetch the factory.

#include "foundation/files/GPathName.h"
#include "network/component/GNFactory.h"

// The folder of libgnkit.so for factories made later; empty (the default)
// means the folder of the running executable. A path name made before the
// foundation starts is empty: name the folder by its native bytes then.
void GNSetLibraryFolder(const GPathName& folder);
// The same by the folder's native bytes, also before the foundation starts
// (the path name is made when the layer starts). Null or empty: the default.
void GNSetLibraryFolder(const char* nativeFolder);
// Counted start: the first starts the foundation, installs the factory and
// registers the message tables. Always true.
bool GNInitialize();
// Counted stop: the last deletes the factory and stops the foundation.
// Surplus stops do nothing.
void GNTerminate();

#pragma once

// Start and stop of the network layer, and its process-wide factory. Start,
// stop and the library folder are used from one thread at program start and
// end; between them any thread may fetch the factory.

#include "foundation/files/GPathName.h"

class GNFactory;

// The folder of libgnkit.so for factories made later; empty (the default)
// means the folder of the running executable.
void GNSetLibraryFolder(const GPathName& folder);
// Counted start: the first starts the foundation, installs the factory and
// registers the message tables. Always true.
bool GNInitialize();
// Counted stop: the last deletes the factory and stops the foundation.
// Surplus stops do nothing.
void GNTerminate();
GNFactory* GNGetFactory();
// Deletes the installed factory and installs this one (owned; null: none).
void GNSetFactory(GNFactory* factory);

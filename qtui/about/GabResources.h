#pragma once

// The About library's compiled-in resources (":/Resources/indicator.gif").
// A static initialiser registers them when the program is loaded; a second
// registration of the same data does nothing. Both return 1.
int GabInitResources();
int GabCleanupResources();

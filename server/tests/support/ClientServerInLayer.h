#pragma once

// Starts a synchronisation server on a port the system picked a moment ago
// and hands it to the tools layer, which stops it at its teardown. Apart from
// the tests' own files because the two services' generated declarations
// cannot share one source file.

// The bound port, or -1 when the server could not start.
int StartClientServerInLayer();

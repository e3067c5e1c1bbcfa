#pragma once

// The application's compiled-in pictures: ":/QCVAResources/" (the About and
// splash pictures) and ":/QCVAVResources/" (the icons of the views). Static
// initialisers register them when the program is loaded; registering the same
// data again does nothing, and so does unregistering it twice.
void GCVAInitResources();
void GCVACleanupResources();

#pragma once

#include <string>

// The built-in acknowledgements of the libraries the product uses: the text
// of resources/Licenses/license.txt, compiled in (UTF-8).
std::string GabDefaultCopyrightsText();

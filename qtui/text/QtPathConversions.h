#pragma once

#include <QString>

#include "foundation/files/GPathName.h"

// Path names between the foundation and Qt. An empty path name is an empty
// text, never an error.

// The path name's stored (normalised) text.
QString GPathNameToQString(const GPathName& path);
// The native form of the path.
QString PathToQString(const GPathName& path);
GString PathToGString(const GPathName& path);
// The path name normalises the text.
GPathName QStringToGPathName(const QString& text);

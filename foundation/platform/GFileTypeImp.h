#pragma once

#include "foundation/text/GString.h"

// Platform part of the file-kind registry: describes a file-name extension.
class GFileTypeImp
{
public:
    virtual ~GFileTypeImp() = default;

    // Empties outDescription; true when the platform knows the extension.
    virtual bool GetDescription(const GString& extension, GString& outDescription) = 0;
};

#pragma once

// Descriptions of file-name extensions from the shared MIME database
// (globs2 and the type's English comment), as desktop file managers show
// them.

#include <string>

#include "foundation/platform/GFileTypeImp.h"

class PLinuxFileTypeImp : public GFileTypeImp
{
public:
    // The database folder; "/usr/share/mime" by default.
    explicit PLinuxFileTypeImp(std::string mimeFolder = "/usr/share/mime");

    bool GetDescription(const GString& extension, GString& description) override;

    // The MIME type that the glob "*.<extension>" names; "" when none.
    std::string FindType(const std::string& extension) const;
    // The English comment of a MIME type; "" when none.
    std::string GetComment(const std::string& type) const;

private:
    std::string mMimeFolder;
};

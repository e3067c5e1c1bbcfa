#pragma once

#include "foundation/core/GBuffer.h"
#include "foundation/prefs/GTraceLocation.h"

// A traced scope. Its end is logged to the installed trace settings as
// "Ending:" and the scope's name, one indent level out.
class GTraceScope
{
public:
    GTraceScope(const GBuffer& category, const GBuffer& name, const GTraceLocation& location);
    ~GTraceScope();
    GTraceScope(const GTraceScope&) = delete;
    GTraceScope& operator=(const GTraceScope&) = delete;

private:
    GBuffer mCategory;
    GBuffer mName;
    GTraceLocation mLocation;
};

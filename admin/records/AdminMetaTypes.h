#pragma once

// The foundation types that travel in the tools' signals, as Qt meta types
// under their class names.

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

#include <QMetaType>

Q_DECLARE_METATYPE(GCVASUser)
Q_DECLARE_METATYPE(GTable<GCVASUser>)
Q_DECLARE_METATYPE(GPathName)
Q_DECLARE_METATYPE(GString)

// Registers the four types; more calls change nothing.
void RegisterAdminMetaTypes();

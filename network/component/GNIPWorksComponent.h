#pragma once

// A layer component over the kit class T: T's constructor makes the kit
// object and its destructor destroys it; the kept messages come from the
// common base. Implementation classes override T's event handlers.

#include "network/component/GNIPWorksComponentBase.h"

template <class T> class GNIPWorksComponent : public GNIPWorksComponentBase, public T
{
};

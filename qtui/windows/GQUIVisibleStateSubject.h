#pragma once

#include "foundation/core/GSubjectT.h"

// A subject that decides whether a window should be visible. The window keeps
// the subject's visible flag equal to its own visibility and tells the
// subject's observers when it changes.
class GQUIVisibleStateSubject : public GSubjectT<>
{
public:
    virtual bool ShouldBeVisible() const = 0;

    bool GetVisibleFlag() const { return mVisible; }
    void SetVisibleFlag(bool visible) { mVisible = visible; }

private:
    bool mVisible = false;
};

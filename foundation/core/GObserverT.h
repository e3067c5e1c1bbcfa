#pragma once

#include "foundation/core/GTable.h"

#include <cstdint>

template <class TTag> class GSubjectT;

// Watches one or more subjects. Subjects and observers take no locks: both
// belong to one thread (the GUI thread).
template <class TTag = void> class GObserverT
{
public:
    GObserverT() = default;
    GObserverT(const GObserverT&) = delete;
    GObserverT& operator=(const GObserverT&) = delete;

    // Detaches from every subject, the last attached first.
    virtual ~GObserverT()
    {
        while (mSubjects.GetCount() > 0)
        {
            const int count = mSubjects.GetCount();
            mSubjects[count - 1]->Detach(this);
            if (mSubjects.GetCount() == count) // the subject did not call back
                mSubjects.Remove(count - 1);
        }
    }

    // Called by the subject's Notify.
    virtual void Update(GSubjectT<TTag>* subject) { static_cast<void>(subject); }

    // Update with the aspect the observer was attached with; forwards to Update.
    virtual void Update(GSubjectT<TTag>* subject, int32_t aspect)
    {
        static_cast<void>(aspect);
        Update(subject);
    }

    void RemoveSubject(GSubjectT<TTag>* subject)
    {
        const int index = mSubjects.Find(subject);
        if (index >= 0)
            mSubjects.Remove(index);
    }

private:
    friend class GSubjectT<TTag>;

    void AddSubject(GSubjectT<TTag>* subject) { mSubjects.AppendUnique(subject); }

    GTable<GSubjectT<TTag>*> mSubjects;
};

#include "foundation/core/GSubjectT.h"

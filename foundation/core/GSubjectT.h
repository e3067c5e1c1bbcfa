#pragma once

#include "foundation/core/GObserverT.h"
#include "foundation/core/GTable.h"

#include <cstdint>

// An observable object. Observers are notified by aspect, highest first,
// equal aspects in the order they were attached. A subject may also own
// objects that live as long as it does.
template <class TTag = void> class GSubjectT
{
public:
    GSubjectT() = default;
    GSubjectT(const GSubjectT&) = delete;
    GSubjectT& operator=(const GSubjectT&) = delete;

    // Detaches every observer, the last first, then deletes the owned
    // objects, the last first.
    virtual ~GSubjectT()
    {
        while (mObservers.GetCount() > 0)
            Detach(mObservers[mObservers.GetCount() - 1]);
        for (int i = mOwned.GetCount(); i-- > 0;)
            mOwned[i].mDelete(mOwned[i].mObject);
    }

    void Attach(GObserverT<TTag>* observer, int32_t aspect)
    {
        const int present = mObservers.Find(observer);
        if (present >= 0)
        {
            if (mAspects[present] == aspect)
            {
                observer->AddSubject(this);
                return;
            }
            mObservers.Remove(present);
            mAspects.Remove(present);
        }
        int index = 0;
        const int count = mAspects.GetCount();
        while (index < count && mAspects[index] >= aspect)
            ++index;
        mObservers.Insert(index, observer);
        mAspects.Insert(index, aspect);
        observer->AddSubject(this);
    }

    void Detach(GObserverT<TTag>* observer)
    {
        const int index = mObservers.Find(observer);
        if (index >= 0)
        {
            mObservers.Remove(index);
            mAspects.Remove(index);
        }
        observer->RemoveSubject(this);
    }

    bool IsAttached(GObserverT<TTag>* observer) const { return mObservers.Find(observer) >= 0; }

    // Calls Update on every observer, highest aspect first. Observers that
    // detach during the walk are handled as the live table iteration does.
    void Notify()
    {
        typename GTable<GObserverT<TTag>*>::Iterator walk(mObservers);
        while (GObserverT<TTag>** observer = walk.Next())
            (*observer)->Update(this);
    }

    // The subject deletes the object when it is destroyed.
    template <class TObject> void AddOwnedObject(TObject* object)
    {
        mOwned.Append(Owned{object, [](void* owned) { delete static_cast<TObject*>(owned); }});
    }

private:
    struct Owned
    {
        void* mObject;
        void (*mDelete)(void*);
        bool operator==(const Owned& other) const { return mObject == other.mObject; }
    };

    GTable<GObserverT<TTag>*> mObservers;
    GTable<int32_t> mAspects;
    GTable<Owned> mOwned;
};

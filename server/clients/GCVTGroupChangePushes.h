#pragma once

// The pushes of a group change: one update object per subscribed user and
// file-type code, collected before the change and after it, then posted.
// Objects not posted are dropped with the collection.

#include "server/clients/GCVTUpdateObject.h"

#include <memory>
#include <vector>

class GCVTGroupChangePushes
{
public:
    // Collects what each subscribed user holds now.
    GCVTGroupChangePushes();
    GCVTGroupChangePushes(const GCVTGroupChangePushes&) = delete;
    GCVTGroupChangePushes& operator=(const GCVTGroupChangePushes&) = delete;

    // Once the change is saved: collects again and posts every object.
    void CollectAfterAndPost();

private:
    std::vector<std::unique_ptr<GCVTUpdateObject>> mObjects;
};

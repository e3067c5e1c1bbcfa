#pragma once

// One user's changed-file push: per preset kind the changed and deleted files
// and the contents that go with them. Run on an executor thread, it reads the
// contents and hands every kind's update to the delivery, which sends it to
// the user's clients that subscribed to that kind.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"
#include "server/core/GCVCActiveObject.h"
#include "server/watcher/GCVCFileTypeUpdate.h"

class GCVTConnectionTracker;

#include <functional>
#include <map>
#include <vector>

class GCVTFileChangedObject : public GCVCActiveObject
{
public:
    using Deliver = std::function<void(const GString& user, const GCVCFileTypeUpdate& update,
                                       const std::vector<GBuffer>& contents)>;

    // A kind whose attachments cannot be read marks the user's connections
    // in the tracker, when there is one.
    GCVTFileChangedObject(const GString& user, Deliver deliver, GCVTConnectionTracker* tracker = nullptr);
    ~GCVTFileChangedObject() override;

    // The kind's entry, made empty and unrestricted on first use.
    GCVCFileTypeUpdate& GetFileTypeUpdate(int32_t fileType);
    void SetUpdates(std::map<int32_t, GCVCFileTypeUpdate> updates) { mUpdates = std::move(updates); }
    // Whether any entry has a file.
    bool HasUpdates() const;
    const GString& GetUser() const { return mUser; }

    void Run() override;

    // The delivery of the server: the update, with the log block of each
    // call, to every connection of the user in the tracker subscribed to its
    // kind.
    static Deliver SendToSubscribedClients(GCVTConnectionTracker& tracker);

    // The contents of the update's attachments, in order; false (logged)
    // when one cannot be read.
    static bool ReadAttachments(const GCVCFileTypeUpdate& update, std::vector<GBuffer>& outContents);

    // Marks the user's connections subscribed to the kind for reconnection:
    // they missed its update.
    static void MarkSubscribedClients(GCVTConnectionTracker& tracker, const GString& user, int32_t fileType);

private:
    GString mUser;
    std::map<int32_t, GCVCFileTypeUpdate> mUpdates;
    Deliver mDeliver;
    GCVTConnectionTracker* mTracker;
};

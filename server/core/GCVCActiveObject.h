#pragma once

// A unit of background work of the server. It is handed to the executor, a
// thread pool the owner of the services passes in, runs on a thread of the
// executor and is deleted there when its work is done. The poster never waits for it, so an
// active object carries everything its work needs by value.
class GCVCActiveObject
{
public:
    GCVCActiveObject() = default;
    GCVCActiveObject(const GCVCActiveObject&) = delete;
    GCVCActiveObject& operator=(const GCVCActiveObject&) = delete;
    virtual ~GCVCActiveObject();

    // The work. An exception that leaves it is dropped by the executor, so an
    // object that can fail logs its own failure.
    virtual void Run() = 0;
};

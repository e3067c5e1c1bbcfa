#pragma once

// A small piece of work that the idle-time manager runs on the main thread.
class GIdleTimeTask
{
public:
    virtual ~GIdleTimeTask();
    // Runs one step; true to stay registered, false to be removed.
    virtual bool DoIdleTime() = 0;
};

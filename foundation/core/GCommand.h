#pragma once

// A piece of work handed to another thread to run later.
class GCommand
{
public:
    GCommand() = default;
    GCommand(const GCommand&) = delete;
    GCommand& operator=(const GCommand&) = delete;

    virtual void Execute() = 0;
    virtual ~GCommand();
};

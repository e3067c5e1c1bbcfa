#pragma once

// Counted start and stop of the foundation's process-wide services. Every
// layer that needs the foundation calls Initialize before it uses it and
// Terminate when done; only the first start and the last stop do the work.
// An object of this class keeps the foundation running for its lifetime.
class GBasicFramework
{
public:
    GBasicFramework();
    ~GBasicFramework();
    GBasicFramework(const GBasicFramework&) = delete;
    GBasicFramework& operator=(const GBasicFramework&) = delete;

    // Starts the foundation on the first call. When a start step throws, the
    // steps that ran are undone, the foundation stays stopped and the
    // exception reaches the caller.
    static bool Initialize();
    // Stops the foundation on the last call; every call also returns the
    // allocator's cached storage to the heap.
    static void Terminate();

    // Called from the programs' timers: an exception of a receiver is logged
    // to the dump stream and goes no further.
    static void SendIdleSignal();         // signal 100, slow idle tick
    static void SendFastIdleSignal();     // signal 101, idle tick
    static void SendUnitsChangedSignal(); // signal 105, measurement unit changed

    // The number of Initialize calls not yet matched by Terminate.
    static int GetStartCount();
};

// Test-only: when set, called with each start step's name just before the
// step runs, so that a test can make a step fail. Null in every program.
extern void (*gBasicFrameworkStartStepHookForTesting)(const char* stepName);
// Test-only: when set, called with each start step's name once the step has
// done its work but before it counts as done, so that a test can make a step
// fail half-way. Null in every program.
extern void (*gBasicFrameworkStartStepEndHookForTesting)(const char* stepName);
// Test-only: when set, called with each stop step's name just before it runs.
extern void (*gBasicFrameworkStopStepHookForTesting)(const char* stepName);

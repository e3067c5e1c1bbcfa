#pragma once

#include <QThread>

class GabtAboutTool;

// The one worker thread of the process on which the About tools run their
// long actions, one at a time.
class GabtActionThread : public QThread
{
    Q_OBJECT

public:
    using Action = void (*)(GabtAboutTool*);

    GabtActionThread();
    // Waits until a running action has returned.
    ~GabtActionThread() override;

    // The action and the tool of the next run; kept after it.
    void SetAction(Action action, GabtAboutTool* tool);

    // The process-wide thread, created on first use, deleted at exit.
    static GabtActionThread* GetInstance();

protected:
    void run() override;

private:
    Action mAction = nullptr;
    GabtAboutTool* mTool = nullptr;
};

/*
 * Runs a test's action inside a modal dialog's own event loop by a chain of single-shot timers.
 * Each step looks at the active modal widget, acts on the first one it sees, and then either arms
 * the next timer or ends the chain. One shared record carries the state from step to step.
 */
#include "support/QtModalDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace
{
constexpr int kPollMilliseconds = 10;

struct Poll
{
    std::function<void(QWidget*)> mAction;
    QDeadlineTimer mDeadline;
    bool mActed = false;
    // Turns null when the dialog is destroyed, so a later step can test it even after the action
    // deleted it.
    QPointer<QWidget> mActedOn;
};

void Step(const std::shared_ptr<Poll>& poll)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!poll->mActed && modal != nullptr)
    {
        poll->mActed = true;
        poll->mActedOn = modal;
        // The next timer is armed only after the action returns, so an action with its own event
        // loop holds up the polling.
        poll->mAction(modal);
    }
    else if (poll->mDeadline.hasExpired())
    {
        if (!poll->mActed)
            ADD_FAILURE() << "no modal dialog appeared";
        else
            ADD_FAILURE() << "the modal dialog stayed open";
        if (QWidget* open = QApplication::activeModalWidget())
        {
            if (QDialog* dialog = qobject_cast<QDialog*>(open))
                dialog->reject();
            else
                open->close();
        }
        return;
    }
    // Polling continues until the dialog acted on is gone or hidden.
    if (poll->mActed && (poll->mActedOn.isNull() || !poll->mActedOn->isVisible()))
        return;
    QTimer::singleShot(kPollMilliseconds, [poll] { Step(poll); });
}
} // namespace

void WhenModalAppears(std::function<void(QWidget*)> action, int boundMilliseconds)
{
    // The pending timer's lambda shares ownership, which keeps the record alive after this
    // function returns.
    auto poll = std::make_shared<Poll>();
    poll->mAction = std::move(action);
    poll->mDeadline = QDeadlineTimer(boundMilliseconds);
    QTimer::singleShot(kPollMilliseconds, [poll] { Step(poll); });
}

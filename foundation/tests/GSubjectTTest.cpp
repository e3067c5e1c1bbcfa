/*
 * Checks in which order a subject tells its observers, and what becomes of the links when either
 * side goes away. Each Watcher writes its name to a log owned by the test and then runs an
 * optional action, which lets a test detach observers in the middle of a round. Notify runs one
 * round and joins the log, so a single string shows who was told and in what order.
 */
#include "foundation/core/GObserverT.h"
#include "foundation/core/GSubjectT.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Subject = GSubjectT<>;

class Watcher : public GObserverT<>
{
public:
    Watcher(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}
    // Logs before acting, so a watcher that detaches itself still appears in that round. This
    // override would hide other Update overloads of the base, hence the using declaration below.
    void Update(Subject*) override
    {
        mLog->push_back(mName);
        if (mAction)
            mAction();
    }
    using GObserverT<>::Update;

    std::string mName;
    // Borrowed; the log must outlive the watcher.
    std::vector<std::string>* mLog;
    std::function<void()> mAction;
};

std::string Notify(Subject& subject, std::vector<std::string>& log)
{
    // Cleared so that the result covers this round alone.
    log.clear();
    subject.Notify();
    std::string joined;
    for (const auto& entry : log)
        joined += (joined.empty() ? "" : " ") + entry;
    return joined;
}
} // namespace

TEST(GSubjectT, HigherAspectsFirstEqualAspectsInAttachOrder)
{
    std::vector<std::string> log;
    Subject subject;
    Watcher first("first5", &log), ten("ten", &log), second("second5", &log);
    subject.Attach(&first, 5);
    subject.Attach(&ten, 10);
    subject.Attach(&second, 5);
    EXPECT_EQ(Notify(subject, log), "ten first5 second5");

    subject.Attach(&first, 5); // same aspect: stays where it is
    EXPECT_EQ(Notify(subject, log), "ten first5 second5");
    subject.Attach(&first, 20); // new aspect: moves
    EXPECT_EQ(Notify(subject, log), "first5 ten second5");
    subject.Attach(&ten, 1);
    EXPECT_EQ(Notify(subject, log), "first5 second5 ten");
}

TEST(GSubjectT, DetachDuringNotifyNeitherSkipsNorRepeats)
{
    std::vector<std::string> log;
    Subject subject;
    Watcher a("A", &log), b("B", &log), c("C", &log);
    subject.Attach(&a, 3);
    subject.Attach(&b, 2);
    subject.Attach(&c, 1);
    // B takes itself off while the subject is walking its observers; C must still be told, and
    // just once.
    b.mAction = [&] { subject.Detach(&b); };
    EXPECT_EQ(Notify(subject, log), "A B C");
    EXPECT_EQ(Notify(subject, log), "A C");
    // C is still ahead when A removes it, so it must not be told in this same round.
    a.mAction = [&] { subject.Detach(&c); };
    EXPECT_EQ(Notify(subject, log), "A");
}

TEST(GSubjectT, ObserverAndSubjectLifetimesUnlinkBothSides)
{
    std::vector<std::string> log;
    // On the heap so that it can be destroyed while stays and other live on.
    auto* subject = new Subject;
    Subject other;
    Watcher stays("stays", &log);
    {
        // Attached to two subjects; its destructor has to unlink it from both, or the next round
        // would call a destroyed object.
        Watcher leaves("leaves", &log);
        subject->Attach(&leaves, 1);
        other.Attach(&leaves, 1);
        subject->Attach(&stays, 1);
        EXPECT_EQ(Notify(*subject, log), "leaves stays");
    }
    EXPECT_EQ(Notify(*subject, log), "stays");
    EXPECT_EQ(Notify(other, log), "");

    other.Attach(&stays, 2);
    delete subject; // detaches stays from it; stays remains on other
    EXPECT_EQ(Notify(other, log), "stays");
}

TEST(GSubjectT, OwnedObjectsAreDeletedLastFirst)
{
    std::vector<std::string> log;
    struct Owned
    {
        std::vector<std::string>* mLog;
        std::string mName;
        ~Owned() { mLog->push_back(mName); }
    };
    {
        // The subject takes ownership, and the inner scope ends it before the log is read.
        Subject subject;
        subject.AddOwnedObject(new Owned{&log, "one"});
        subject.AddOwnedObject(new Owned{&log, "two"});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"two", "one"}));
}

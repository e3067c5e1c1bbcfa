#pragma once

// What the view tests share: the icons registered, a user-message handler
// that also answers the file and folder choosers as scripted, and waits on
// conditions that pump the event loop with a bound.

#include "AdminToolFixture.h"

#include "admin/app/GCVAResources.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/files/GPathName.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ChooserMessage : public RecordingUserMessage
{
public:
    // "ChooseFolder:<title>", "ChooseFile:<title>", "ChooseFiles:<title>".
    std::vector<std::string> mChoosers;
    // The next answers, one per chooser call; none left: cancelled.
    std::deque<std::vector<std::string>> mAnswers;

    bool ChooseFile(const GString& title, const GTable<GFileType>&, const GPathName&,
                    GPathName& chosen) override
    {
        std::vector<std::string> answer;
        if (!Next("ChooseFile", title, answer) || answer.empty())
            return true;
        chosen = GPathName(answer.front().c_str());
        return false;
    }
    bool ChooseFiles(const GString& title, const GTable<GFileType>&, const GPathName&,
                     GTable<GPathName>& chosen) override
    {
        std::vector<std::string> answer;
        if (!Next("ChooseFiles", title, answer))
            return true;
        for (const auto& path : answer)
            chosen.Append(GPathName(path.c_str()));
        return false;
    }
    bool ChooseFolder(const GString& title, const GPathName&, GPathName& chosen) override
    {
        std::vector<std::string> answer;
        if (!Next("ChooseFolder", title, answer) || answer.empty())
            return false;
        chosen = GPathName(answer.front().c_str());
        return true;
    }

private:
    bool Next(const char* kind, const GString& title, std::vector<std::string>& answer)
    {
        mChoosers.push_back(std::string(kind) + ":" + GStringToQString(title).toStdString());
        if (mAnswers.empty())
            return false;
        answer = mAnswers.front();
        mAnswers.pop_front();
        return true;
    }
};

// Stand-in answers: a group's name, a group record.
inline GCVAServiceSoap::StringRV Name(const char* name)
{
    GCVAServiceSoap::StringRV answer;
    answer.mString = name;
    return answer;
}

inline GCVAServiceSoap::GroupInfoRV StandInGroup(const char* id, const char* name, int option)
{
    GCVAServiceSoap::GroupInfoRV answer;
    answer.mGroupInfo.mGroupId = id;
    answer.mGroupInfo.mGroupName = name;
    answer.mGroupInfo.mIncludeOption = option;
    return answer;
}

// Pumps events until the condition holds; false when the bound passed.
inline bool WaitUntil(const std::function<bool()>& condition, int boundMilliseconds = 60000)
{
    QDeadlineTimer deadline(boundMilliseconds);
    while (!condition())
    {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Installs the chooser handler in place of the fixture's recording one.
template <class Base> class ViewTest : public Base
{
protected:
    void SetUp() override
    {
        GCVAInitResources();
        Base::SetUp();
        auto* handler = new ChooserMessage();
        GUserMessage::SetInstance(handler);
        this->mMessages = handler;
        mChooser = handler;
    }

    std::vector<std::string> Boxes()
    {
        std::vector<std::string> seen;
        for (const auto& entry : this->mMessages->GetEntries())
            seen.push_back(entry.mKind + "|" + entry.mTitle + "|" + entry.mText);
        return seen;
    }

    ChooserMessage* mChooser = nullptr;
};

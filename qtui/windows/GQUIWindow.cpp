/*
 * Runs a dialog from its announcement to its end. show and exec announce the window before it
 * appears; exec ends the announcement when it returns, the destructor ends one still open. The
 * show event settles the class part of the settings key and then restores the geometry, and the
 * hide event saves it. A subject can drive visibility through the connector, while the show and
 * hide events report the real visibility back to it.
 */
#include "qtui/windows/GQUIWindow.h"

#include "qtui/core/GQUIFramework.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"
#include "qtui/widgets/QtWindowPlacement.h"
#include "qtui/windows/GQUIGeometryFile.h"
#include "qtui/windows/GQUIVisibleStateSubject.h"

#include <QApplication>
#include <QScreen>
#include <QSplitter>

#include <typeinfo>

namespace
{
const QString kGeometryGroup = QStringLiteral("Geometry/");
}

// Shows or hides the window as the subject wishes. The window owns the connector, which keeps
// plain pointers to both sides, so the subject must live until it is detached.
class GQUIWindow::VisibleStateConnector : public GObserverT<>
{
public:
    VisibleStateConnector(GQUIWindow* window, GQUIVisibleStateSubject* subject)
        : mWindow(window), mSubject(subject)
    {
    }

    GQUIVisibleStateSubject* GetSubject() const { return mSubject; }

    void Update(GSubjectT<>*) override
    {
        // Acts only when wish and visibility differ. Showing or hiding makes UpdateVisibleFlag
        // notify the subject again, and that nested call finds nothing left to do.
        const bool wanted = mSubject->ShouldBeVisible();
        if (wanted && !mWindow->isVisible())
        {
            mWindow->Announce();
            mWindow->ShowAndActivate();
        }
        else if (!wanted && mWindow->isVisible())
        {
            mWindow->hide();
        }
    }

private:
    GQUIWindow* mWindow;
    GQUIVisibleStateSubject* mSubject;
};

// The settings path is read once here, and the later saves and restores of this window use that
// copy.
GQUIWindow::GQUIWindow(const GString& title, uint8_t kind, QWidget* parent)
    : QDialog(parent != nullptr ? parent : GQUIFramework::GetDialogParent(), Qt::WindowFlags()), mKind(kind),
      mSettingsPath(PathToQString(GetUIGeometrySettingsPath()))
{
    // On Linux closing the main window ends the program; no dialog may.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (mKind == kModal)
    {
        setWindowModality(Qt::ApplicationModal);
        setModal(true);
    }
    else if (GQUIFramework::UsesToolWindows())
    {
        // The window type is a value within the mask, not a set of independent flags, so the old
        // type has to be cleared before Tool goes in.
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
        // This tests the parameter, so a window that fell back on the framework's dialog parent
        // does not get the attribute.
        if (parent != nullptr)
            setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    }
    setWindowTitle(GStringToQString(title));
    setSizeGripEnabled(true);
    if (GQUIFramework::UsesCustomTitleBar())
    {
        Qt::WindowFlags flags = windowFlags();
        // The result has a title, a maximize and a close button but no minimize button.
        // CustomizeWindowHint makes Qt use just the hints given instead of adding its defaults.
        flags &= ~(Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, &GQUIWindow::ReapplyGeometry);
    connect(qApp, &QGuiApplication::screenRemoved, this, &GQUIWindow::ReapplyGeometry);
}

GQUIWindow::~GQUIWindow()
{
    // Comes before the list is emptied and while the child splitters still exist; Qt deletes them
    // later, in the QWidget destructor.
    if (mSaveGeometry)
        SaveGeometryState();
    mSplitters.RemoveAll();
    // Hiding a window opened by show does not end its announcement. After exec there is nothing
    // left to end and the call returns at once.
    EndAnnouncement();
    // Keeps the subject from calling a window that is gone.
    SetVisibleStateSubject(nullptr);
}

// QWidget::show is not virtual, so a call through a QWidget pointer bypasses this method and its
// announcement.
void GQUIWindow::show()
{
    Announce();
    ShowAndActivate();
}

int GQUIWindow::exec()
{
    Announce();
    int result = 0;
    // The announcement must end even when the modal loop throws, or its begin would stay without
    // an end.
    try
    {
        result = QDialog::exec();
    }
    catch (...)
    {
        EndAnnouncement();
        throw;
    }
    EndAnnouncement();
    return result;
}

void GQUIWindow::SetSaveGeometry(bool on)
{
    mSaveGeometry = on;
}

void GQUIWindow::AddSplitter(QSplitter* splitter)
{
    // Only the pointer is kept. A splitter that is deleted before the window must be removed
    // first, because saving and restoring read each one in the list.
    mSplitters.Append(splitter);
}

void GQUIWindow::RemoveSplitter(QSplitter* splitter)
{
    // Saved now, since later saves of the window no longer include this splitter.
    SaveSplitterState(splitter);
    const int index = mSplitters.Find(splitter);
    if (index >= 0)
        mSplitters.Remove(index);
}

void GQUIWindow::SetGeometryKey(const GString& suffix)
{
    // Best set before the first show, which already restores by this key; a later change does not
    // move the entry stored under the old one.
    mKeySuffix = GStringToQString(suffix);
}

void GQUIWindow::ReapplyGeometry()
{
    if (!mSaveGeometry)
        return;
    // Restoring what was just saved lets Qt check the geometry against the screens now present and
    // bring an off-screen window back.
    SaveGeometryState();
    RestoreGeometryState();
}

void GQUIWindow::SetVisibleStateSubject(GQUIVisibleStateSubject* subject)
{
    if (mConnector != nullptr)
    {
        // Detach comes before delete, or the subject would keep a pointer to a deleted observer.
        // The old subject must therefore still exist here.
        mConnector->GetSubject()->Detach(mConnector);
        delete mConnector;
        mConnector = nullptr;
    }
    if (subject != nullptr)
    {
        mConnector = new VisibleStateConnector(this, subject);
        subject->Attach(mConnector, 0);
    }
}

bool GQUIWindow::event(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Popups close before the callbacks below and before Qt handles the event.
        ClosePopups();
        break;
    default:
        break;
    }
    switch (event->type())
    {
    case QEvent::WindowActivate:
        GQUIFramework::NotifyWindowEvent(winId(), GQUIFramework::kWindowActivated);
        break;
    case QEvent::FocusOut:
        GQUIFramework::NotifyWindowEvent(winId(), GQUIFramework::kWindowFocusLost);
        break;
    case QEvent::Show:
        GQUIFramework::NotifyWindowEvent(winId(), GQUIFramework::kWindowShown);
        break;
    case QEvent::Hide:
        // Minimizing also sends a hide event, but the window still counts as visible then and is
        // not reported as hidden.
        if (!isVisible())
            GQUIFramework::NotifyWindowEvent(winId(), GQUIFramework::kWindowHidden);
        break;
    default:
        break;
    }
    // QDialog's handler leads on to showEvent and hideEvent, so the callbacks above run before the
    // geometry is restored or saved.
    return QDialog::event(event);
}

void GQUIWindow::showEvent(QShowEvent* event)
{
    // Worked out here because in the constructor both metaObject and typeid would still name this
    // base class.
    mClassKey = QString::fromLatin1(metaObject()->className());
    // A subclass without meta-object data of its own is told apart by its
    // run-time type name.
    if (mClassKey == QLatin1String(GQUIWindow::staticMetaObject.className()))
        mClassKey = QString::fromLatin1(typeid(*this).name());
    // Must precede QDialog::showEvent, which picks a position of its own for a dialog that has not
    // been moved yet.
    if (mSaveGeometry)
        RestoreGeometryState();
    QDialog::showEvent(event);
    UpdateVisibleFlag();
}

void GQUIWindow::hideEvent(QHideEvent* event)
{
    SaveGeometryState();
    QDialog::hideEvent(event);
    UpdateVisibleFlag();
}

void GQUIWindow::Announce()
{
    if (mAnnounced)
        return;
    // winId creates the native window if there is none yet, so the callback gets a usable handle
    // before the first show.
    mAnnouncedWindow = winId();
    if (mKind == kModal)
        GQUIFramework::NotifyModalBegin(mAnnouncedWindow);
    else
        GQUIFramework::NotifyModelessOpen(mAnnouncedWindow);
    // Set last, so a callback that throws leaves the window unannounced and no end follows.
    mAnnounced = true;
}

void GQUIWindow::EndAnnouncement()
{
    if (!mAnnounced)
        return;
    if (mKind == kModal)
        GQUIFramework::NotifyModalEnd(mAnnouncedWindow);
    else
        GQUIFramework::NotifyModelessClose(mAnnouncedWindow);
    mAnnounced = false;
}

void GQUIWindow::ShowAndActivate()
{
    // The qualified name is needed: a plain show would call GQUIWindow::show, which comes back
    // here without end.
    QWidget::show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void GQUIWindow::UpdateVisibleFlag()
{
    if (mConnector == nullptr)
        return;
    GQUIVisibleStateSubject* subject = mConnector->GetSubject();
    // Observers hear only of real changes. The flag is set before Notify, so they read the new
    // value and a nested call finds both sides equal.
    if (subject->GetVisibleFlag() != isVisible())
    {
        subject->SetVisibleFlag(isVisible());
        subject->Notify();
    }
}

QString GQUIWindow::GetGeometryKey() const
{
    // Class Foo with suffix "2" gives "Geometry/Foo2", and its splitter named "left" gets
    // "Geometry/Foo2/left".
    return kGeometryGroup + mClassKey + mKeySuffix;
}

void GQUIWindow::SaveGeometryState()
{
    const QString key = GetGeometryKey();
    // Before the first show and without a suffix the key is the bare group, which would not tell
    // one window from another.
    if (key == kGeometryGroup)
        return;
    auto settings = GQUIGeometryFile::OpenForWriting(mSettingsPath);
    if (!settings)
        return;
    settings->setValue(key, saveGeometry());
    for (int i = 0; i < mSplitters.GetCount(); ++i)
        settings->setValue(key + u'/' + mSplitters[i]->objectName(), mSplitters[i]->saveState());
}

void GQUIWindow::RestoreGeometryState()
{
    const QString key = GetGeometryKey();
    if (key == kGeometryGroup)
        return;
    auto settings = GQUIGeometryFile::OpenForReading(mSettingsPath);
    if (settings && settings->contains(key))
    {
        const QByteArray geometry = settings->value(key).toByteArray();
        restoreGeometry(geometry);
        restoreGeometry(geometry);
    }
    else
    {
        CenterOnCursorScreen(this);
    }
    for (int i = 0; i < mSplitters.GetCount(); ++i)
    {
        const QByteArray state =
            settings ? settings->value(key + u'/' + mSplitters[i]->objectName()).toByteArray() : QByteArray();
        // Without a stored entry the array is empty; restoreState rejects it and the splitter
        // keeps its layout.
        mSplitters[i]->restoreState(state);
    }
}

void GQUIWindow::SaveSplitterState(QSplitter* splitter)
{
    const QString key = GetGeometryKey();
    if (key == kGeometryGroup)
        return;
    if (auto settings = GQUIGeometryFile::OpenForWriting(mSettingsPath))
        settings->setValue(key + u'/' + splitter->objectName(), splitter->saveState());
}

void GQUIWindow::ClosePopups()
{
    // A popup that stays active after its hide (one that refuses to close)
    // must not keep the window in this loop forever.
    QWidget* popup = QApplication::activePopupWidget();
    // Hiding a popup makes the one beneath it active, so nested menus close from the innermost
    // outwards.
    while (popup != nullptr)
    {
        popup->hide();
        QWidget* next = QApplication::activePopupWidget();
        if (next == popup)
            break;
        popup = next;
    }
}

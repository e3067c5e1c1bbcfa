/*
 * Shows messages, file dialogs and password prompts as blocking Qt dialogs and turns each outcome
 * into the bool, path or text the caller gets. Plain messages go through RunBox and file dialogs
 * through thin wrappers around QFileDialog; both announce the start and the end of their modal run
 * to the framework. Texts and paths become Qt strings on the way in and are converted back on the
 * way out. The returned bool has two senses: Warn, Ask, ChooseFile and ChooseFiles give true when
 * the user declined, while the folder, save and password calls give true when there is an answer.
 */
#include "qtui/messages/GQUIUserMessage.h"

#include "qtui/core/GQUIFramework.h"
#include "qtui/dialogs/GQUICreatePasswordDialog.h"
#include "qtui/dialogs/GQUIPasswordWindow.h"
#include "qtui/dialogs/GQUIPrefAlertDialog.h"
#include "qtui/messages/GQUICenteredMessageBox.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GHashTable.h"
#include "foundation/files/GFileType.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GASCIIEncoding.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>

namespace
{
constexpr int kDontShowAgainID = 1100;

// Gives the standard button that ended the box, or NoButton when there was none. Callers compare
// with the one agreeing button, so every other way out counts as a refusal.
QMessageBox::StandardButton RunBox(const GString& title, const GString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    GQUICenteredMessageBox box(GQUIFramework::GetDialogParent());
    box.setWindowTitle(GStringToQString(title));
    box.setText(GStringToQString(text));
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    box.setIcon(icon);
    // Closing the main window ends the program; closing a message never does.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    // Asking for the id creates the native window before the box runs, so the begin notice can
    // name it. The id is kept so that the end notice names the same window.
    const WId window = box.winId();
    GQUIFramework::NotifyModalBegin(window);
    box.exec();
    GQUIFramework::NotifyModalEnd(window);
    QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
}

// An empty folder opens the dialog in the user's home; an empty string would leave the choice of
// folder to Qt.
QString StartFolderText(const GPathName& folder)
{
    return folder.IsEmpty() ? QDir::homePath() : GPathNameToQString(folder);
}

// Callers sort out a cancelled dialog first, so the text here is a real choice.
GPathName PathFromDialog(const QString& text)
{
    GPathName path;
    path.SetNativePath(QStringToGString(text));
    return path;
}

// Lets the calls for a single kind share the code written for tables.
GTable<GFileType> OneKind(const GFileType& kind)
{
    GTable<GFileType> kinds;
    kinds.Append(kind);
    return kinds;
}

// Announced as a modal run of window 0: Qt's file dialogs have no window
// before they run.
class FileDialogRun
{
public:
    FileDialogRun() { GQUIFramework::NotifyModalBegin(0); }
    ~FileDialogRun() { GQUIFramework::NotifyModalEnd(0); }
    // A copy would send a second end notice for a single begin.
    FileDialogRun(const FileDialogRun&) = delete;
    FileDialogRun& operator=(const FileDialogRun&) = delete;
};

// An empty string means that the user cancelled. The run object ends after the result is made, so
// the end notice follows the closed dialog.
QString OpenFileName(const GString& title, const GTable<GFileType>& kinds, const GPathName& startFolder)
{
    const QString filter = MakeFileFilterText(kinds);
    FileDialogRun run;
    return QFileDialog::getOpenFileName(GQUIFramework::GetDialogParent(), GStringToQString(title),
                                        StartFolderText(startFolder), filter);
}

QStringList OpenFileNames(const GString& title, const GTable<GFileType>& kinds, const GPathName& startFolder)
{
    const QString filter = MakeFileFilterText(kinds);
    FileDialogRun run;
    return QFileDialog::getOpenFileNames(GQUIFramework::GetDialogParent(), GStringToQString(title),
                                         StartFolderText(startFolder), filter);
}

QString ExistingFolder(const GString& title, const GPathName& startFolder)
{
    FileDialogRun run;
    return QFileDialog::getExistingDirectory(GQUIFramework::GetDialogParent(), GStringToQString(title),
                                             StartFolderText(startFolder), QFileDialog::ShowDirsOnly);
}
} // namespace

// Kinds named Images with png, Images with jpg and Text with txt give "Images (*.png *.jpg)" and
// "Text (*.txt)" joined by ";;". Within an entry the extensions keep the order of the kinds, and
// one given twice is listed twice.
QString MakeFileFilterText(const GTable<GFileType>& kinds)
{
    // Grouped by display name; written in the table's bucket order.
    GHashTable<GString, GTable<GString>> extensions;
    for (const GFileType& kind : kinds)
    {
        const GString& extension = kind.GetExtensionRef();
        if (extension.IsEmpty())
            continue;
        const GString name = kind.GetName();
        // The pointer leads into the table, so the append extends the stored list in place.
        if (GTable<GString>* entry = extensions.FindValue(name))
        {
            entry->Append(extension);
        }
        else
        {
            GTable<GString> first;
            first.Append(extension);
            extensions.Set(name, std::move(first));
        }
    }
    QStringList entries;
    for (auto bucket = extensions.begin(); bucket != extensions.end(); ++bucket)
    {
        QStringList patterns;
        for (const GString& extension : bucket->GetValue())
            patterns.append(QStringLiteral("*.") + GStringToQString(extension));
        entries.append(GStringToQString(bucket->GetKey()) + QStringLiteral(" (") + patterns.join(u' ') +
                       QStringLiteral(")"));
    }
    return entries.join(QStringLiteral(";;"));
}

// Goes to the installed handler, which need not be this object, so a program's own Warn decides.
// The result has Warn's sense: true means not confirmed.
bool GQUIUserMessage::Alert(const GString& title, const GString& text)
{
    return GUserMessage::GetInstance()->Warn(title, text);
}

void GQUIUserMessage::Inform(const GString& title, const GString& text)
{
    RunBox(title, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
}

void GQUIUserMessage::Error(const GString& title, const GString& text)
{
    RunBox(title, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
}

// True means stop: only a click on OK gives false, while Cancel, Escape and closing the box give
// true.
bool GQUIUserMessage::Warn(const GString& title, const GString& text)
{
    return RunBox(title, text, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
                  QMessageBox::Ok) != QMessageBox::Ok;
}

// Yes gives false; No, or closing the box, gives true.
bool GQUIUserMessage::Ask(const GString& title, const GString& text)
{
    return RunBox(title, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
           QMessageBox::Yes;
}

bool GQUIUserMessage::ChooseFile(const GString& title, const GFileType& kind, const GPathName& startFolder,
                                 GPathName& chosen)
{
    return ChooseFile(title, OneKind(kind), startFolder, chosen);
}

// True means cancelled, and the caller's path is then left as it was. ChooseFolder and
// ChooseSaveFile return the opposite.
bool GQUIUserMessage::ChooseFile(const GString& title, const GTable<GFileType>& kinds,
                                 const GPathName& startFolder, GPathName& chosen)
{
    const QString answer = OpenFileName(title, kinds, startFolder);
    if (answer.isEmpty())
        return true;
    chosen = PathFromDialog(answer);
    return false;
}

bool GQUIUserMessage::ChooseFiles(const GString& title, const GFileType& kind, const GPathName& startFolder,
                                  GTable<GPathName>& chosen)
{
    return ChooseFiles(title, OneKind(kind), startFolder, chosen);
}

// Picked files are added behind what the table already holds: one path before and two files picked
// make three, with false returned. A cancel adds nothing and returns true.
bool GQUIUserMessage::ChooseFiles(const GString& title, const GTable<GFileType>& kinds,
                                  const GPathName& startFolder, GTable<GPathName>& chosen)
{
    const QStringList answer = OpenFileNames(title, kinds, startFolder);
    for (const QString& file : answer)
        chosen.Append(PathFromDialog(file));
    return answer.isEmpty();
}

// True means a folder was chosen, the reverse of ChooseFile. A cancel leaves the caller's path
// unchanged.
bool GQUIUserMessage::ChooseFolder(const GString& title, const GPathName& startFolder, GPathName& chosen)
{
    const QString answer = ExistingFolder(title, startFolder);
    if (answer.isEmpty())
        return false;
    chosen = PathFromDialog(answer);
    return true;
}

// Differs from ChooseFolder in what a cancel leaves behind: an empty path, not the old one. The
// start folder must be a different object from the result, because the result is cleared first.
bool GQUIUserMessage::ChooseFolder2(const GString& title, const GPathName& startFolder, GPathName& chosen)
{
    chosen.Clear();
    return ChooseFolder(title, startFolder, chosen);
}

// The path is cleared up front, so it is empty after a cancel. True means that a name was chosen.
bool GQUIUserMessage::ChooseSaveFile(const GString& title, const GString& proposedName, const GFileType& kind,
                                     const GPathName& startFolder, GPathName& chosen)
{
    chosen.Clear();
    GString name = proposedName;
    const GString& extension = kind.GetExtensionRef();
    // Only a proposal without an extension gets the kind's: for txt, "report" becomes "report.txt"
    // while "report.md" stays. What the user types in the dialog is taken as Qt returns it.
    if (!extension.IsEmpty() && GPathName(name).GetExtension().IsEmpty())
        name += GString(".") + extension;
    const QString filter = MakeFileFilterText(OneKind(kind));
    // Declared outside the block so that it outlives the run object, whose end notice goes out
    // before the answer is looked at.
    QString answer;
    {
        FileDialogRun run;
        // Folder and name go in as one path, from which Qt opens the folder and fills in the name.
        // Qt takes a forward slash on every platform.
        answer = QFileDialog::getSaveFileName(GQUIFramework::GetDialogParent(), GStringToQString(title),
                                              StartFolderText(startFolder) + u'/' + GStringToQString(name),
                                              filter);
    }
    if (answer.isEmpty())
        return false;
    chosen = PathFromDialog(answer);
    return true;
}

bool GQUIUserMessage::AlertWithDontShowAgain(const GString& title, const GString& text, bool& dontShowAgain,
                                             int32_t icon)
{
    // A silenced message counts as confirmed: false is also what result 1 gives at the end.
    if (dontShowAgain)
        return false;
    GTriState answer = GTriStateValue::kAsk;
    // A warning (icon choice not 0) can be cancelled; information only confirmed.
    const int result =
        RunPrefAlert(title, text, GString(), GString(), GStringManager::GetString(kDontShowAgainID),
                     icon != 0, true, false, answer);
    // Only a remembered OK silences the message. After any other answer the flag is still false,
    // so the next call with it shows the alert again.
    if (answer == GTriStateValue::kRememberedOK)
        dontShowAgain = true;
    return result != 1;
}

// The window is gone before its answer is turned into bytes. The buffer is written whether or not
// the window was accepted, so callers must go by the return value.
bool GQUIUserMessage::AskPassword(const GString& title, const GString& text, GBuffer& password)
{
    GString answer;
    bool accepted = false;
    {
        GQUIPasswordWindow window(title, text);
        window.exec();
        accepted = window.GetPassword(answer);
    }
    answer.GetBytes(password, GASCIIEncoding::GetInstance());
    return accepted;
}

// Repeats until both entries match or the dialog is given up, so the caller sees only these two
// outcomes. Giving up clears the password, and no earlier value survives in it.
bool GQUIUserMessage::CreatePassword(const GString& title, const GString& text, GString& password)
{
    for (;;)
    {
        // A mismatch has been reported by the dialog; a fresh, empty one asks again.
        GQUICreatePasswordDialog dialog(title, text);
        dialog.exec();
        GString entry;
        bool matched = false;
        if (!dialog.GetPassword(entry, matched))
        {
            password.Clear();
            return false;
        }
        if (matched)
        {
            password = entry;
            return true;
        }
    }
}

/*
 * Requests a support report, shows it when it is ready and writes the shown text to a file the
 * user picks. UpdateContent starts the tool's action and disables the tab; the tool's ActionDone
 * signal then leads to UpdateSupportInfo, which fetches the report and enables the tab again.
 * Saving is a separate path: the click handler asks for a file and hands the text to WriteReport.
 * Cancelling and success end silently, and other outcomes reach one error message at the end.
 */
#include "qtui/about/GabInfoTab.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"
#include "foundation/files/GPathName.h"
#include "qtui/about/GabtAboutTool.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
constexpr int kTextFileKind = 14;
}

GabInfoTab::GabInfoTab(GabtAboutTool* tool, QWidget* parent)
    : GabTabBase(parent), mTool(tool),
      mExplanation(
          new QLabel(tr("Please save the support info to a text file using the \"Save Support Info...\" "
                        "button below and attach it when contacting Velmora Support."),
                     this)),
      mReport(new QTextEdit(this)), mSave(new QPushButton(tr("Save Support Info..."), this))
{
    mExplanation->setObjectName(QStringLiteral("explanation"));
    mExplanation->setWordWrap(true);
    mReport->setObjectName(QStringLiteral("report"));
    mReport->setReadOnly(true);
    mSave->setObjectName(QStringLiteral("saveSupportInfo"));
    // In a dialog a push button is an auto-default button, which Enter could press; both settings
    // are turned off so that Enter does not start a save.
    mSave->setDefault(false);
    mSave->setAutoDefault(false);
    connect(mSave, &QPushButton::clicked, this, &GabInfoTab::SaveSupportInfoClicked);

    auto* buttons = new QGridLayout;
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(mSave, 0, 1);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(mExplanation);
    layout->addWidget(mReport);
    layout->addLayout(buttons);
    SetTabLayout(layout);
}

void GabInfoTab::UpdateContent()
{
    mReport->setText(tr("Generating support info, this might take a few minutes."));
    if (mTool == nullptr || !mTool->StartSupportInfoAction(this, SLOT(UpdateSupportInfo())))
        return;
    // Reached only when the action has started, since UpdateSupportInfo is what enables the tab
    // and ends the progress display again.
    setEnabled(false);
    emit ShowProgress(tr("Generating support info, please wait..."));
}

void GabInfoTab::UpdateSupportInfo()
{
    // Each start adds a new connection to ActionDone. Without this line a second run would call
    // the slot twice, and actions started by others on the same tool would call it too.
    disconnect(mTool, SIGNAL(ActionDone()), this, SLOT(UpdateSupportInfo()));
    setEnabled(true);
    mReport->setText(mTool->GetSupportInfo());
    emit HideProgress();
}

bool GabInfoTab::WriteReport(const QString& path, const QString& text, QString& error)
{
    // Asked before the save, because after the commit the file would exist in either case.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    {
        error = file.errorString();
        return false;
    }
    // The report lists processes and the environment.
    if (!existed && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
    {
        error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
    // A short write is no error to QIODevice: write the rest until the
    // device says why it cannot.
    const QByteArray bytes = text.toUtf8();
    // If 600 of 1000 bytes are taken, the next call starts at byte 600 with 400 left. A result of
    // zero counts as a failure, or the loop might never end. An empty text skips the loop and
    // saves an empty file.
    for (qsizetype done = 0; done < bytes.size();)
    {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
        {
            error = file.errorString();
            file.cancelWriting();
            return false;
        }
        done += written;
    }
    // Only the commit puts the temporary file in place of the target; until then a previous file
    // keeps its content.
    if (!file.commit())
    {
        error = file.errorString();
        return false;
    }
    return true;
}

void GabInfoTab::SaveSupportInfoClicked(bool)
{
    const GString title = QStringToGString(tr("Save Support Info"));
    // The registry may lack the text kind; the chooser needs one.
    const GFileType ownKind(GString("Text"), GString("txt"), kTextFileKind);
    const GFileType* kind = GFileType::FindByID(kTextFileKind);
    if (kind == nullptr)
        kind = &ownKind;
    QString error;
    try
    {
        GPathName chosen;
        if (!GUserMessage::GetInstance()->ChooseSaveFile(title, GString("SupportInfo.txt"), *kind,
                                                         GFileSystem::GetDocumentsFolder(), chosen))
            return;
        if (WriteReport(GPathNameToQString(chosen), mReport->toPlainText(), error))
            return;
    }
    catch (const GException& exception)
    {
        error = GStringToQString(exception.GetMessageText());
    }
    GUserMessage::GetInstance()->Error(title, QStringToGString(error));
}

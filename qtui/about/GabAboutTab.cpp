#include "qtui/about/GabAboutTab.h"

#include "foundation/errors/GException.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/startup/GLaunchSupport.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/system/GflApplicationInfo.h"
#include "qtui/about/GabBranding.h"
#include "qtui/about/GabCopyrightsDialog.h"
#include "qtui/about/GabModalHooks.h"
#include "qtui/text/QtTextConversions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace
{
// These are keys into the string table, so a value may change only together with its entry there.
// Their order is not the order on screen.
enum StringID
{
    kLinkText = 253,
    kLinkTarget = 254,
    kFirstOffice = 255,
    kSecondOfficeLabels = 256,
    kFirstOfficeNumber = 257,
    kSecondOffice = 258,
    kSecondOfficeNumbers = 259,
    kCopyrightLine = 260,
    kFirstOfficeLabel = 261,
};

void MakeBoldLine(QLabel* label, int minimumHeight)
{
    // The font is changed on a copy and set back, because QLabel hands it out read-only.
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setMinimumHeight(minimumHeight);
    label->setFrameShape(QFrame::NoFrame);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QLabel* ContactLabel(int id, QWidget* parent)
{
    auto* label = new QLabel(StringIDToQString(id), parent);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    return label;
}

// Labels and numbers are two separate texts side by side, so their rows line up only if both
// strings break their lines at the same places. The stretch of 1 gives spare width to the numbers.
// The column has no parent until the caller adds it to a layout.
QVBoxLayout* ContactColumn(int address, int labels, int numbers, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ContactLabel(address, parent));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(ContactLabel(labels, parent));
    row->addWidget(ContactLabel(numbers, parent), 1);
    column->addLayout(row);
    return column;
}

void OpenLink(const QString& url)
{
    // Qt does not support exceptions passing through its signal delivery, so a failed launch is
    // logged and the click has no other effect.
    try
    {
        GLaunchSupport::OpenURL(QStringToGString(url));
    }
    catch (const GException&)
    {
        GDump::LogCurrentException("GabAboutTab link");
    }
}
} // namespace

GabAboutTab::GabAboutTab(GabBranding* branding, QWidget* parent)
    : GabTabBase(parent), mBranding(branding), mNameAndVersion(new QLabel(ProductNameAndVersion(), this)),
      mLink(new QLabel(this)), mCopyright(new QLabel(StringIDToQString(kCopyrightLine), this)),
      mViewCopyrights(new QPushButton(tr("View Copyrights"), this))
{
    mNameAndVersion->setObjectName(QStringLiteral("nameAndVersion"));
    mNameAndVersion->setWordWrap(true);
    MakeBoldLine(mNameAndVersion, 20);

    mLink->setObjectName(QStringLiteral("link"));
    GString link("<a href=\"%1\">%2</a>");
    // The target comes first and the visible text second: target T and text X give <a
    // href="T">X</a>.
    link.Format(GStringManager::GetString(kLinkTarget), GStringManager::GetString(kLinkText));
    mLink->setText(GStringToQString(link));
    mLink->setTextFormat(Qt::RichText);
    mLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this on, QLabel would open the link itself and not emit linkActivated, so OpenLink
    // would never run.
    mLink->setOpenExternalLinks(false);
    mLink->setMinimumHeight(45);
    connect(mLink, &QLabel::linkActivated, this, &OpenLink);

    auto* contacts = new QHBoxLayout;
    contacts->setContentsMargins(0, 0, 0, 0);
    contacts->setSpacing(5);
    contacts->addLayout(ContactColumn(kFirstOffice, kFirstOfficeLabel, kFirstOfficeNumber, this));
    contacts->addLayout(ContactColumn(kSecondOffice, kSecondOfficeLabels, kSecondOfficeNumbers, this));

    mCopyright->setObjectName(QStringLiteral("copyright"));
    MakeBoldLine(mCopyright, 30);

    mViewCopyrights->setObjectName(QStringLiteral("viewCopyrights"));
    mViewCopyrights->setDefault(false);
    // Push buttons in a dialog are auto-default unless told otherwise. Turning that off and
    // refusing focus keeps this one from taking Enter away from the dialog's default button.
    mViewCopyrights->setAutoDefault(false);
    mViewCopyrights->setFocusPolicy(Qt::NoFocus);
    connect(mViewCopyrights, &QPushButton::clicked, this, &GabAboutTab::ShowCopyrights);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addWidget(mViewCopyrights);
    buttonRow->addStretch();

    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(mNameAndVersion);
    layout->addWidget(mLink);
    layout->addLayout(contacts);
    layout->addStretch(1);
    layout->addWidget(mCopyright);
    layout->addLayout(buttonRow);
    SetTabLayout(layout);
}

QString GabAboutTab::ProductNameAndVersion()
{
    GString name;
    GString version;
    // Without application info both strings stay empty and the result is a single space.
    if (const GflApplicationInfo* info = GflApplicationInfo::GetInstance())
    {
        info->GetFullProductName(name);
        info->GetVersionText(version);
    }
    return GStringToQString(name) + QLatin1Char(' ') + GStringToQString(version);
}

void GabAboutTab::UpdateContent()
{
    mNameAndVersion->setText(ProductNameAndVersion());
}

void GabAboutTab::ShowCopyrights()
{
    const std::string text = mBranding != nullptr ? mBranding->CopyrightsText() : std::string();
    auto dialog = std::make_unique<GabCopyrightsDialog>(
        StringIDToQString(kCopyrightLine),
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), this);
    // The call stands outside the try block: if it throws, the dialog is not shown and the
    // after-hook is not called.
    CallBeforeModalHook(dialog.get());
    try
    {
        dialog->exec();
    }
    catch (...)
    {
        // The after-hook must run even when the dialog fails. Its own exception is dropped here so
        // that the rethrow below passes on the dialog's original one.
        try
        {
            CallAfterModalHook(dialog.get());
        }
        catch (...)
        {
        }
        throw;
    }
    // After a normal close a failing hook is ignored too, so it cannot escape into the click
    // handler.
    try
    {
        CallAfterModalHook(dialog.get());
    }
    catch (...)
    {
    }
}

/*
 * Builds a fixed-size modal dialog and keeps its two tabs, Close button and progress indicator in
 * step. Switching tabs activates the newly shown page, and the info tab's progress signals put the
 * dialog in and out of its busy state. The enabled state of Close doubles as the busy flag: reject
 * reads it to decide whether the dialog may go away.
 */
#include "qtui/about/GabAboutDialog.h"

#include "foundation/system/GflApplicationInfo.h"
#include "qtui/about/GabAboutTab.h"
#include "qtui/about/GabBranding.h"
#include "qtui/about/GabCircularProgressIndicator.h"
#include "qtui/about/GabInfoTab.h"
#include "qtui/text/QtTextConversions.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
constexpr int kIndicatorMaximumWidth = 230;
}

GabAboutDialog::GabAboutDialog(GabtAboutTool* tool, GabBranding* branding, QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      mTool(tool), mBranding(branding), mPicture(new QLabel(this)), mTabs(nullptr), mAboutTab(nullptr),
      mInfoTab(nullptr), mClose(nullptr), mIndicator(nullptr)
{
    // Without this, closing the dialog as the last visible window could end the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    mPicture->setObjectName(QStringLiteral("picture"));
    // Without branding the label simply stays empty.
    if (mBranding != nullptr)
        mPicture->setPixmap(QPixmap(mBranding->ResolvePicturePath(mBranding->AboutPicturePath())));
    auto* pictureBox = new QGroupBox(this);
    auto* pictureLayout = new QVBoxLayout(pictureBox);
    pictureLayout->setContentsMargins(2, 2, 2, 2);
    pictureLayout->addWidget(mPicture);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setContentsMargins(0, 15, 0, 0);
    mClose = buttons->button(QDialogButtonBox::Close);
    mClose->setObjectName(QStringLiteral("close"));

    mAboutTab = new GabAboutTab(mBranding, this);
    mInfoTab = new GabInfoTab(mTool, this);
    mTabs = new QTabWidget(this);
    mTabs->setObjectName(QStringLiteral("tabs"));
    mTabs->addTab(mAboutTab, tr("About"));
    // Connected before the first activation at the end of the constructor, so progress reported
    // during it already reaches the dialog.
    connect(mInfoTab, &GabTabBase::ShowProgress, this, &GabAboutDialog::ShowBusyIndicator);
    connect(mInfoTab, &GabTabBase::HideProgress, this, &GabAboutDialog::HideBusyIndicator);
    mTabs->addTab(mInfoTab, tr("Support info"));
    // Adding the first tab makes it current and emits the signal, but nothing is connected yet.
    // The constructor therefore calls the slot itself once everything exists.
    connect(mTabs, &QTabWidget::currentChanged, this, &GabAboutDialog::CurrentTabChanged);

    mIndicator = new GabCircularProgressIndicator(tr("Please wait..."), this);
    mIndicator->setObjectName(QStringLiteral("indicator"));
    mIndicator->setVisible(false);
    mIndicator->setMaximumWidth(kIndicatorMaximumWidth);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addSpacing(5);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto* right = new QVBoxLayout;
    right->setSpacing(5);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(mTabs);
    auto* left = new QVBoxLayout;
    left->addSpacing(10);
    left->addWidget(pictureBox);

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addWidget(mIndicator, 1, 0);
    grid->addLayout(bottom, 1, 1);
    grid->setVerticalSpacing(5);
    grid->setSpacing(5);
    grid->setContentsMargins(10, 10, 15, 15);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);

    GString productName;
    // Without application info the name stays empty and the title is just the word About.
    if (const GflApplicationInfo* info = GflApplicationInfo::GetInstance())
        info->GetFullProductName(productName);
    setWindowTitle(tr("About %1").arg(GStringToQString(productName)));

    setModal(true);
    // Both tabs are marked before the current one is activated below; the other is activated when
    // the user first switches to it.
    mAboutTab->SetNeedsUpdate();
    mInfoTab->SetNeedsUpdate();
    CurrentTabChanged(mTabs->currentIndex());

    setFixedSize(850, 570);
    connect(mClose, &QPushButton::clicked, this, &QWidget::close);
    mClose->setDefault(true);
}

void GabAboutDialog::SelectTab(int kind)
{
    // If the page is not yet current, changing it emits currentChanged, which also activates it.
    if (kind == GabTabBase::kAboutTab || kind == 1)
        mTabs->setCurrentWidget(mAboutTab);
    else if (kind == GabTabBase::kSupportInfoTab)
        mTabs->setCurrentWidget(mInfoTab);
}

// Qt sends Escape here, and closing a visible dialog as well, so this one test covers each of
// those ways out.
void GabAboutDialog::reject()
{
    if (mClose->isEnabled())
        QDialog::reject();
}

void GabAboutDialog::CurrentTabChanged(int index)
{
    // Qt reports -1 when no tab is current.
    if (index == -1)
        return;
    if (auto* tab = qobject_cast<GabTabBase*>(mTabs->widget(index)))
        tab->Activate();
    // Set again after activation so that Enter still means Close, whatever the page did with its
    // own buttons.
    mClose->setDefault(true);
}

void GabAboutDialog::ShowBusyIndicator(const QString& message)
{
    mClose->setEnabled(false);
    mTabs->setEnabled(false);
    mIndicator->SetText(message);
    mIndicator->setVisible(true);
}

void GabAboutDialog::HideBusyIndicator()
{
    // The next run starts from the neutral text, not from the last message.
    mIndicator->SetText(tr("Please wait..."));
    mIndicator->setVisible(false);
    mClose->setEnabled(true);
    mTabs->setEnabled(true);
}

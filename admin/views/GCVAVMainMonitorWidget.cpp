/*
 * Shows the connection model in a sortable table with a context menu. The constructor builds the
 * table, attaches the model and then restores the header's saved state, which the destructor
 * writes back. Opening the menu sets the add action from the clicked point and the selection;
 * running it filters the selected rows again before handing names to the user tool.
 */
#include "GCVAVMainMonitorWidget.h"

#include "GCVAVMainMonitorModel.h"

#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATUserTool.h"

#include "qtui/core/GQUIFramework.h"
#include "qtui/text/QtPathConversions.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("GCVAVMainMonitorWidget", text);
}
} // namespace

GCVAVMainMonitorWidget::GCVAVMainMonitorWidget(QWidget* parent) : QWidget(parent), mForm(new Form)
{
    if (objectName().isEmpty())
        setObjectName("GCVAVMainMonitorWidget");
    resize(358, 346);
    mForm->mMainLyt = new QVBoxLayout(this);
    mForm->mMainLyt->setObjectName("mMainLyt");
    mForm->mMainLyt->setContentsMargins(0, 0, 0, 0);
    mForm->mUsersLabel = new QLabel(this);
    mForm->mUsersLabel->setObjectName("mUsersLabel");
    mForm->mMainLyt->addWidget(mForm->mUsersLabel);
    QTableView* table = new QTableView(this);
    mForm->mUsersTable = table;
    table->setObjectName("mUsersTable");
    table->setFrameShape(QFrame::NoFrame);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setCascadingSectionResizes(true);
    table->horizontalHeader()->setDefaultSectionSize(250);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setProperty("showSortIndicator", QVariant(true));
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    mForm->mMainLyt->addWidget(table);
    mForm->mUsersLabel->setText(Tr("Recent user connections:"));

    mAddAction = new QAction(Tr("Add to Users List"), this);
    connect(mAddAction, &QAction::triggered, this, [this] { AddSelectedUsers(); });
    mAddAction->setEnabled(false);
    QAction* refresh = new QAction(Tr("Refresh"), this);
    mMenu = new QMenu(this);
    mMenu->addAction(mAddAction);
    mMenu->addAction(refresh);

    mModel = new GCVAVMainMonitorModel(this);
    connect(refresh, &QAction::triggered, mModel, [this] { mModel->Refresh(); });
    table->setModel(mModel);
    // The model is still empty here, but it stores this column and order for the rows a later
    // Refresh loads. This is the default: a saved header state restored below replaces it, and an
    // empty one changes nothing.
    table->sortByColumn(2, Qt::DescendingOrder);

    const QString path = PathToQString(GetUIGeometrySettingsPath());
    if (!path.isEmpty())
    {
        QSettings settings(path, QSettings::IniFormat);
        table->horizontalHeader()->restoreState(settings.value(HeaderKey()).toByteArray());
    }

    QHeaderView* header = table->horizontalHeader();
    // Comes after the restore, because a saved state carries section sizes and resize modes that
    // would otherwise override these.
    header->setMinimumSectionSize(80);
    for (int section : {1, 2, 3})
        header->setSectionResizeMode(section, QHeaderView::ResizeToContents);

    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowContextMenu(position); });
}

GCVAVMainMonitorWidget::~GCVAVMainMonitorWidget()
{
    const QString path = PathToQString(GetUIGeometrySettingsPath());
    if (!path.isEmpty())
    {
        QSettings settings(path, QSettings::IniFormat);
        // HeaderKey and this call reach the table through mForm, so the state has to be saved
        // before mForm is deleted. The table itself is a child widget and still alive here.
        settings.setValue(HeaderKey(), mForm->mUsersTable->horizontalHeader()->saveState());
    }
    delete mForm;
}

QString GCVAVMainMonitorWidget::HeaderKey() const
{
    QHeaderView* header = mForm->mUsersTable->horizontalHeader();
    const QObject* owner = header->parent() != nullptr ? header->parent() : header;
    // Gives State/QHeaderView_mUsersTable here, so the table must be named before the settings are
    // read, and renaming it would lose the saved state.
    return QStringLiteral("State/") + header->metaObject()->className() + "_" + owner->objectName();
}

void GCVAVMainMonitorWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    mModel->Refresh();
}

void GCVAVMainMonitorWidget::UpdateAddAction(const QPoint& position)
{
    mAddAction->setEnabled(false);
    const QModelIndex clicked = mForm->mUsersTable->indexAt(position);
    QItemSelectionModel* selection = mForm->mUsersTable->selectionModel();
    // selectedRows lists fully selected rows, here as indexes in the clicked column, so the test
    // passes only when the click landed on a selected row.
    if (!clicked.isValid() || !selection->selectedRows(clicked.column()).contains(clicked))
        return;
    GCVATUserTool* users = GCVATMainTool::Get()->GetUserTool();
    // One selected user missing from the list is enough, and stopping there spares further HasUser
    // calls.
    for (const QModelIndex& row : selection->selectedRows(0))
    {
        const QString& name = mModel->GetRow(row).mUserName;
        if (!name.isEmpty() && !users->HasUser(name))
        {
            mAddAction->setEnabled(true);
            return;
        }
    }
}

void GCVAVMainMonitorWidget::ShowContextMenu(const QPoint& position)
{
    UpdateAddAction(position);
    // The point arrives in viewport coordinates, so the viewport has to map it; the table's own
    // origin lies above the header.
    mMenu->exec(mForm->mUsersTable->viewport()->mapToGlobal(position));
}

void GCVAVMainMonitorWidget::AddSelectedUsers()
{
    QStringList names;
    GCVATUserTool* users = GCVATMainTool::Get()->GetUserTool();
    for (const QModelIndex& row : mForm->mUsersTable->selectionModel()->selectedRows(0))
    {
        const QString& name = mModel->GetRow(row).mUserName;
        // Empty names and known users in a mixed selection are skipped. Two selected connections
        // of one unknown user put the name in the list twice.
        if (!name.isEmpty() && !users->HasUser(name))
            names.append(name);
    }
    users->AddUsers(names);
}

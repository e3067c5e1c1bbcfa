/*
 * Lists users and groups together in one Qt list, ordered by their text with case counting. Both
 * kinds enter through InsertRow, which drops duplicates and finds the place, and leave through
 * RemoveRow. A user's text comes from the user record, while a group's name is fetched from the
 * group tool by its id. When the tool reports a changed group, OnGroupUpdated renews the name
 * without moving the row. That can break the order, so mOrdered tells InsertRow whether it may
 * still search by halving.
 */
#include "admin/views/GCVAVUserGroupModel.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATMainTool.h"

#include "qtui/text/QtTextConversions.h"

#include <QIcon>

#include <algorithm>

namespace
{
GCVATGroupTool* GroupTool()
{
    GCVATMainTool* tools = GCVATMainTool::Get();
    return tools != nullptr ? tools->GetGroupTool() : nullptr;
}
} // namespace

// The tool is looked up once for this connection. A model built while there is none gets no name
// updates later.
GCVAVUserGroupModel::GCVAVUserGroupModel(QObject* parent) : QAbstractListModel(parent)
{
    if (GCVATGroupTool* tool = GroupTool())
        connect(tool, &GCVATGroupTool::Updated, this, [this](QString id) { OnGroupUpdated(id); });
}

GCVAVUserGroupModel::~GCVAVUserGroupModel() = default;

int GCVAVUserGroupModel::rowCount(const QModelIndex&) const
{
    return static_cast<int>(mRows.size());
}

QVariant GCVAVUserGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const Row& row = *mRows[index.row()];
    if (role == Qt::DisplayRole)
        return row.mText;
    if (role == Qt::DecorationRole && row.mIsGroup)
        return QIcon(":/QCVAVResources/Group.png");
    return QVariant();
}

// Removes what is no longer wanted and then adds the rest, so users in both sets keep their rows
// and a view's selection of them. From A, B, C to B, D it removes C and A, keeps B and inserts D.
// Going from the end leaves the lower row numbers valid. Group rows are not touched.
void GCVAVUserGroupModel::SetUsers(const GTable<GCVASUser>& users)
{
    for (int i = rowCount() - 1; i >= 0; --i)
        if (!mRows[i]->mIsGroup && users.Find(mRows[i]->mUser) < 0)
            RemoveRow(i);
    AddUsers(users);
}

void GCVAVUserGroupModel::AddUsers(const GTable<GCVASUser>& users)
{
    for (const GCVASUser& user : users)
    {
        auto row = std::make_unique<Row>();
        row->mUser = user;
        row->mText = GStringToQString(user.GetDisplayText());
        InsertRow(std::move(row));
    }
}

void GCVAVUserGroupModel::GetUsers(GTable<GCVASUser>& outUsers) const
{
    outUsers.RemoveAll();
    for (const auto& row : mRows)
        if (!row->mIsGroup)
            outUsers.Append(row->mUser);
}

void GCVAVUserGroupModel::SetGroups(const QStringList& ids)
{
    for (int i = rowCount() - 1; i >= 0; --i)
        if (mRows[i]->mIsGroup && !ids.contains(mRows[i]->mGroupId, Qt::CaseSensitive))
            RemoveRow(i);
    AddGroups(ids);
}

void GCVAVUserGroupModel::AddGroups(const QStringList& ids)
{
    for (const QString& id : ids)
    {
        auto row = std::make_unique<Row>();
        row->mGroupId = id;
        row->mIsGroup = true;
        InsertRow(std::move(row));
    }
}

void GCVAVUserGroupModel::GetGroups(QStringList& outIds) const
{
    outIds.clear();
    for (const auto& row : mRows)
        if (row->mIsGroup)
            outIds.append(row->mGroupId);
}

bool GCVAVUserGroupModel::IsGroup(const QModelIndex& index) const
{
    return index.isValid() && index.row() < rowCount() && mRows[index.row()]->mIsGroup;
}

// Appends to both outputs without clearing them, unlike GetUsers and GetGroups, so callers pass
// empty ones unless they want to collect. Indexes that are invalid or past the end are skipped.
void GCVAVUserGroupModel::SplitSelection(const QModelIndexList& indexes, GTable<GCVASUser>& outUsers,
                                         QStringList& outIds) const
{
    for (const QModelIndex& index : indexes)
    {
        if (!index.isValid() || index.row() >= rowCount())
            continue;
        const Row& row = *mRows[index.row()];
        if (row.mIsGroup)
            outIds.append(row.mGroupId);
        else
            outUsers.Append(row.mUser);
    }
}

QString GCVAVUserGroupModel::FetchGroupName(const QString& id)
{
    GCVATGroupTool* tool = GroupTool();
    return tool != nullptr ? tool->GetGroupName(id) : QString();
}

// One comparison serves both kinds, because a row leaves the field of the other kind at its
// default.
bool GCVAVUserGroupModel::SameRow(const Row& a, const Row& b)
{
    return a.mIsGroup == b.mIsGroup && a.mGroupId == b.mGroupId && a.mUser == b.mUser;
}

// Takes ownership of the row, and a duplicate is destroyed on return without any signal.
void GCVAVUserGroupModel::InsertRow(std::unique_ptr<Row> row)
{
    // A group already listed is not asked for its name again.
    if (row->mIsGroup)
        for (const auto& existing : mRows)
            if (existing->mIsGroup && existing->mGroupId == row->mGroupId)
                return;
    if (row->mIsGroup)
        row->mText = FetchGroupName(row->mGroupId);
    const auto greater = [](const QString& text, const std::unique_ptr<Row>& other)
    { return QString::compare(other->mText, text, Qt::CaseSensitive) > 0; };
    auto position = mRows.end();
    // Finds the first row with a greater text. With Ann, Bob, Bob, Cy a new Bob gets place 3, and
    // the walk back compares rows 2 and 1 and stops at Ann. Different users with the same text
    // therefore stand side by side.
    if (mOrdered)
    {
        // Identical rows have the same text, so they stand just before the place.
        position = std::upper_bound(mRows.begin(), mRows.end(), row->mText, greater);
        for (auto it = position; it != mRows.begin();)
        {
            --it;
            if ((*it)->mText != row->mText)
                break;
            if (SameRow(**it, *row))
                return;
        }
    }
    else
    {
        // Without a reliable order an identical row can stand anywhere, so all rows are compared.
        // The place is then simply before the first greater text.
        for (const auto& existing : mRows)
            if (SameRow(*existing, *row))
                return;
        position =
            std::find_if(mRows.begin(), mRows.end(),
                         [&](const std::unique_ptr<Row>& other) { return greater(row->mText, other); });
    }
    // Taken as a number first, because beginInsertRows must announce the row before mRows changes.
    const int at = static_cast<int>(position - mRows.begin());
    beginInsertRows(QModelIndex(), at, at);
    mRows.insert(position, std::move(row));
    endInsertRows();
}

void GCVAVUserGroupModel::RemoveRow(int index)
{
    beginRemoveRows(QModelIndex(), index, index);
    mRows.erase(mRows.begin() + index);
    endRemoveRows();
}

// Stops at the first match, since InsertRow lets each group id in only once. If Alpha in Alpha,
// Beta, Gamma becomes Delta, it stands before Beta and mOrdered is cleared, so later inserts scan
// row by row.
void GCVAVUserGroupModel::OnGroupUpdated(const QString& id)
{
    for (int i = 0; i < rowCount(); ++i)
    {
        Row& row = *mRows[i];
        if (!row.mIsGroup || row.mGroupId != id)
            continue;
        row.mText = FetchGroupName(id);
        // The row keeps its place; a name that breaks the order ends the
        // halving search.
        if ((i > 0 && QString::compare(mRows[i - 1]->mText, row.mText, Qt::CaseSensitive) > 0) ||
            (i + 1 < rowCount() && QString::compare(row.mText, mRows[i + 1]->mText, Qt::CaseSensitive) > 0))
            mOrdered = false;
        const QModelIndex changed = index(i);
        emit dataChanged(changed, changed);
        return;
    }
}

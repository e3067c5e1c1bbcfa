/*
 * Keeps an ordered list of paths for Qt views and marks the ones the path verifier has an error
 * for. The views edit it through the standard model calls, while other code fills it with whole
 * tables or single paths. Error state is not stored: the icon, colour and tool tip roles each ask
 * the verifier through GetError. A verifier update comes back through OnPathUpdated, which makes
 * the views ask again. The built-in change signals are all forwarded to changed(), so a listener
 * needs just that one.
 */
#include "admin/views/GCVAVPathVerifierModel.h"

#include "admin/records/AdminMetaTypes.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATPathVerifier.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include <QBrush>
#include <QIcon>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Looked up anew on each use and null when there is no main tool, so callers test the result.
GCVATPathVerifier* Verifier()
{
    GCVATMainTool* tools = GCVATMainTool::Get();
    return tools != nullptr ? tools->GetPathVerifier() : nullptr;
}
} // namespace

GCVAVPathVerifierModel::GCVAVPathVerifierModel(QObject* parent) : QAbstractListModel(parent)
{
    // The connection below is queued, and queued arguments need types the meta-object system
    // knows, so registration comes first.
    RegisterAdminMetaTypes();
    if (GCVATPathVerifier* verifier = Verifier())
        connect(
            verifier, &GCVATPathVerifier::Updated, this,
            [this](GPathName path, GString) { OnPathUpdated(path); }, Qt::QueuedConnection);
    // Forwarding the base class signals means the methods below need no emit of changed() of their
    // own. A verifier update counts as a change too, because OnPathUpdated emits dataChanged.
    connect(this, &QAbstractItemModel::columnsInserted, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::columnsMoved, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::columnsRemoved, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::dataChanged, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::headerDataChanged, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::layoutChanged, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::modelReset, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::rowsInserted, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::rowsMoved, this, &GCVAVPathVerifierModel::changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &GCVAVPathVerifierModel::changed);
}

GCVAVPathVerifierModel::~GCVAVPathVerifierModel() = default;

int GCVAVPathVerifierModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mPaths.GetCount();
}

// The error roles call GetError, which calls back here with kPathRole. That role must therefore
// never consult GetError itself, or the two would recurse without end.
QVariant GCVAVPathVerifierModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= mPaths.GetCount())
        return QVariant();
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return GStringToQString(PathToGString(mPaths[row]));
    case kPathRole:
        return GPathNameToQString(mPaths[row]);
    case Qt::DecorationRole:
        if (!GetError(index).isEmpty())
            return QIcon(":/QCVAVResources/Warning.png");
        return QVariant();
    case Qt::ToolTipRole:
    {
        const QString error = GetError(index);
        return error.isEmpty() ? QVariant() : QVariant(error);
    }
    case Qt::ForegroundRole:
        if (!GetError(index).isEmpty())
            return QBrush(QColor(255, 0, 0), Qt::SolidPattern);
        return QVariant();
    default:
        return QVariant();
    }
}

// The edited text is read as a native path, and both the display and the edit role write it. The
// empty role list in dataChanged means every role may have changed, so the error marks are fetched
// again for the new path.
bool GCVAVPathVerifierModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.row() < 0 ||
        index.row() >= mPaths.GetCount())
        return false;
    GPathName path;
    path.SetNativePath(QStringToGString(value.toString()));
    mPaths[index.row()] = path;
    emit dataChanged(index, index, {});
    return true;
}

Qt::DropActions GCVAVPathVerifierModel::supportedDropActions() const
{
    return QAbstractListModel::supportedDropActions() | Qt::MoveAction;
}

// A row equal to the row count appends: with 3 rows, insertRows(3, 2) announces rows 3 to 4. The
// new rows hold empty paths until setData fills them.
bool GCVAVPathVerifierModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (count < 1 || row < 0 || row > rowCount(parent))
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        mPaths.Insert(row, GPathName());
    endInsertRows();
    return true;
}

// Below a valid parent rowCount is 0, so the range test refuses every removal there. Removing at
// the same row each time works because the later rows move up.
bool GCVAVPathVerifierModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (row < 0 || count < 1 || row + count > rowCount(parent))
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        mPaths.Remove(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags GCVAVPathVerifierModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

// Sorts pairs of text and old row, then builds the new table and the map from old to new rows. For
// b, a, c ascending the pairs become (a,1), (b,0), (c,2), so newRowOf is 1, 0, 2. Paths with equal
// text may end in either order, as std::sort is not stable.
void GCVAVPathVerifierModel::sort(int, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    std::vector<std::pair<GString, int>> keyed;
    keyed.reserve(mPaths.GetCount());
    for (int row = 0; row < mPaths.GetCount(); ++row)
        keyed.emplace_back(mPaths[row].GetString(), row);
    std::sort(keyed.begin(), keyed.end(),
              [order](const auto& a, const auto& b)
              {
                  const int compared = a.first.Compare(b.first);
                  return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
              });
    GTable<GPathName> sorted;
    sorted.SetCapacity(mPaths.GetCount());
    std::vector<int> newRowOf(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        sorted.Append(mPaths[keyed[i].second]);
        newRowOf[keyed[i].second] = static_cast<int>(i);
    }
    mPaths = std::move(sorted);
    // Read only after layoutAboutToBeChanged, since views create persistent indexes in answer to
    // that signal. Remapping them keeps selection and current row on the same paths.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.row() >= 0 && index.row() < static_cast<int>(newRowOf.size())
                         ? createIndex(newRowOf[index.row()], 0)
                         : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void GCVAVPathVerifierModel::SetPaths(const GTable<GPathName>& paths)
{
    beginResetModel();
    mPaths = paths;
    endResetModel();
}

// Adding resets the model, so persistent indexes and with them a view's selection are lost. A path
// already listed returns before the reset and leaves them alone.
void GCVAVPathVerifierModel::AddPath(const GPathName& path)
{
    if (mPaths.Find(path) >= 0)
        return;
    GTable<GPathName> extended = mPaths;
    extended.Append(path);
    beginResetModel();
    mPaths = std::move(extended);
    endResetModel();
}

void GCVAVPathVerifierModel::AddPaths(const GTable<GPathName>& paths)
{
    for (const GPathName& path : paths)
        AddPath(path);
}

void GCVAVPathVerifierModel::RemovePath(const GPathName& path)
{
    const QModelIndex found = FindPath(GPathNameToQString(path), kPathRole);
    if (found.isValid())
        removeRows(found.row(), 1);
}

void GCVAVPathVerifierModel::RemoveIndexes(const QModelIndexList& indexes)
{
    QModelIndexList sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        if (it->isValid())
            removeRows(it->row(), 1);
}

void GCVAVPathVerifierModel::RemoveIndex(const QModelIndex& index)
{
    if (index.isValid())
        removeRows(index.row(), 1);
}

// The empty test comes first because match needs index(0, 0) as a valid start.
QModelIndex GCVAVPathVerifierModel::FindPath(const QVariant& value, int role) const
{
    if (mPaths.IsEmpty())
        return QModelIndex();
    // Exact: Linux paths differ by case.
    const QModelIndexList found =
        match(index(0, 0), role, value, 1, Qt::MatchFixedString | Qt::MatchCaseSensitive | Qt::MatchWrap);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// Asks by the row's kPathRole text, not by its display text. Without a verifier every row counts
// as faultless.
QString GCVAVPathVerifierModel::GetError(const QModelIndex& index) const
{
    GCVATPathVerifier* verifier = Verifier();
    if (verifier == nullptr)
        return QString();
    GString error;
    verifier->GetError(QStringToGPathName(data(index, kPathRole).toString()), error);
    return GStringToQString(error);
}

// The text sent with the signal is not needed, because the views' next data calls read it from the
// verifier. A path no longer listed is ignored, which can happen as the signal arrives queued.
void GCVAVPathVerifierModel::OnPathUpdated(const GPathName& path)
{
    const QModelIndex found = FindPath(GPathNameToQString(path), kPathRole);
    if (found.isValid())
        emit dataChanged(found, found, {});
}

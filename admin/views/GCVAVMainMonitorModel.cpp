/*
 * Fetches connection records from the server, keeps them sorted and serves them as a flat table.
 * Refresh replaces the rows inside a model reset, while sort reorders the held rows and moves
 * persistent indexes through the map SortRows returns. Both use the stored sort column and order,
 * so a reload comes back in the order last asked for. Each row caches a known-user flag that picks
 * its icon.
 */
#include "GCVAVMainMonitorModel.h"

#include "admin/connection/GCVATClient.h"
#include "admin/connection/GssSoapCalls.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATUserTool.h"
#include "admin/tools/ToolCalls.h"

#include <QCoreApplication>
#include <QPixmap>

#include <algorithm>
#include <functional>
#include <numeric>

namespace
{
const GCVATConnectionInfo& EmptyRecord()
{
    // Static, because GetRow returns a reference that must stay valid after the call.
    static const GCVATConnectionInfo empty;
    return empty;
}

QString DateText(const QDateTime& date)
{
    return date.isValid() ? date.toString(GCVAVMainMonitorModel::kDateFormat) : QString();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("GCVAVMainMonitorModel", text);
}

using Less = std::function<bool(const GCVATConnectionInfo&, const GCVATConnectionInfo&)>;

// Gives an empty function for a column outside 0 to 4, which makes SortRows leave the rows alone.
// The stored values are compared, not the text shown, so dates sort by time.
Less AscendingLess(int column)
{
    switch (column)
    {
    case 0:
        return [](const GCVATConnectionInfo& a, const GCVATConnectionInfo& b)
        { return a.mUserName < b.mUserName; };
    case 1:
        return [](const GCVATConnectionInfo& a, const GCVATConnectionInfo& b)
        { return a.mConnected < b.mConnected; };
    case 2:
        return [](const GCVATConnectionInfo& a, const GCVATConnectionInfo& b)
        {
            // Ended connections come before open ones, then each group sorts by its own date.
            // Ascending, one that ended at 09:00 precedes one open since 08:00; descending puts
            // open ones on top, latest first.
            if (a.mHasDisconnected != b.mHasDisconnected)
                return a.mHasDisconnected;
            if (a.mHasDisconnected)
                return a.mDisconnected < b.mDisconnected;
            return a.mConnected < b.mConnected;
        };
    case 3:
        return [](const GCVATConnectionInfo& a, const GCVATConnectionInfo& b)
        { return a.mIPAddress < b.mIPAddress; };
    case 4:
        return [](const GCVATConnectionInfo& a, const GCVATConnectionInfo& b)
        { return a.mAdditionalClientInfo < b.mAdditionalClientInfo; };
    default:
        return nullptr;
    }
}
} // namespace

GCVAVMainMonitorModel::GCVAVMainMonitorModel(QObject* parent) : QAbstractItemModel(parent)
{
    if (GCVATMainTool* tools = GCVATMainTool::Get())
    {
        GCVATUserTool* users = tools->GetUserTool();
        connect(users, &GCVATUserTool::Added, this, [this] { UpdateKnownUsers(); });
        connect(users, &GCVATUserTool::Removed, this, [this] { UpdateKnownUsers(); });
    }
}

GCVAVMainMonitorModel::~GCVAVMainMonitorModel() = default;

void GCVAVMainMonitorModel::Refresh()
{
    const QString title = Tr("Could not retrieve monitor data");
    GCVASResult<QList<GCVATConnectionInfo>> result;
    const bool succeeded =
        CallServer([](GCVAServiceSoap::QCManagerProxy& proxy, GCVAServiceSoap::ConnectionInfoListRV& answer)
                   { return proxy.GetRecentSynchronize(answer); },
                   result, "Get recent synchronize");
    // The new rows are taken only when this returns true. Otherwise control falls through to a
    // reset that leaves mRows untouched and makes views read the model again.
    if (ReportSoapFailure(title, succeeded, result.mError))
    {
        QList<Row> rows;
        rows.reserve(result.mValue.size());
        for (const GCVATConnectionInfo& info : result.mValue)
            rows.append(Row{info, false});
        beginResetModel();
        mRows = std::move(rows);
        SortRows();
        // The flags are set before the reset ends, so views first read the rows with the right
        // icons.
        for (Row& row : mRows)
            row.mKnown = GCVATMainTool::Get()->GetUserTool()->HasUser(row.mInfo.mUserName);
        endResetModel();
        return;
    }
    beginResetModel();
    endResetModel();
}

void GCVAVMainMonitorModel::UpdateKnownUsers()
{
    if (mRows.isEmpty())
        return;
    GCVATUserTool* users = GCVATMainTool::Get()->GetUserTool();
    for (Row& row : mRows)
        row.mKnown = users->HasUser(row.mInfo.mUserName);
    // Only the icon in the first column depends on the flag, so the signal names that column and
    // role alone.
    emit dataChanged(index(0, 0), index(static_cast<int>(mRows.size()) - 1, 0), {Qt::DecorationRole});
}

const GCVATConnectionInfo& GCVAVMainMonitorModel::GetRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= mRows.size())
        return EmptyRecord();
    return mRows[index.row()].mInfo;
}

QModelIndex GCVAVMainMonitorModel::index(int row, int column, const QModelIndex& parent) const
{
    return parent.isValid() ? QModelIndex() : createIndex(row, column);
}

QModelIndex GCVAVMainMonitorModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int GCVAVMainMonitorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int GCVAVMainMonitorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant GCVAVMainMonitorModel::data(const QModelIndex& index, int role) const
{
    const GCVATConnectionInfo& info = GetRow(index);
    if (role == Qt::DecorationRole && index.column() == 0)
    {
        const bool known = index.row() >= 0 && index.row() < mRows.size() && mRows[index.row()].mKnown;
        return QPixmap(known ? ":/QCVAVResources/User.png" : ":/QCVAVResources/UserGrey.png");
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    // An empty client description turns the disconnect, address and client columns to "unknown",
    // whatever else the record holds; user and connect time still show. With a description, an
    // open connection reads "no" in the disconnect column.
    const bool unknown = info.mAdditionalClientInfo.isEmpty();
    switch (index.column())
    {
    case 0:
        return info.mUserName;
    case 1:
        return DateText(info.mConnected);
    case 2:
        if (unknown)
            return Tr("unknown");
        return info.mHasDisconnected ? DateText(info.mDisconnected) : Tr("no");
    case 3:
        return unknown ? Tr("unknown") : info.mIPAddress;
    case 4:
        return unknown ? Tr("unknown") : info.mAdditionalClientInfo;
    default:
        return QVariant();
    }
}

QVariant GCVAVMainMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
    {
        // Holds source strings that are marked for translation but translated at each call. Their
        // order and count must match columnCount and the cases in data.
        static const char* const kHeaders[] = {
            QT_TRANSLATE_NOOP("GCVAVMainMonitorModel", "User"),
            QT_TRANSLATE_NOOP("GCVAVMainMonitorModel", "Last Connected"),
            QT_TRANSLATE_NOOP("GCVAVMainMonitorModel", "Disconnected"),
            QT_TRANSLATE_NOOP("GCVAVMainMonitorModel", "Connection Location"),
            QT_TRANSLATE_NOOP("GCVAVMainMonitorModel", "Client Application")};
        return Tr(kHeaders[section]);
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

void GCVAVMainMonitorModel::sort(int column, Qt::SortOrder order)
{
    mSortColumn = column;
    mSortOrder = order;
    // Has to be sent before the rows move, since selection models save their places as persistent
    // indexes in response.
    emit layoutAboutToBeChanged();
    const QVector<int> newRows = SortRows();
    if (!newRows.isEmpty())
    {
        // These still carry the old row numbers, as only changePersistentIndexList updates them,
        // so each can be looked up in the map.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& old : from)
        {
            const bool inside = old.row() >= 0 && old.row() < newRows.size();
            to.append(inside ? index(newRows[old.row()], old.column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
    }
    emit layoutChanged();
}

QVector<int> GCVAVMainMonitorModel::SortRows()
{
    Less less = AscendingLess(mSortColumn);
    if (!less)
        return QVector<int>();
    // Row numbers are sorted first and the rows moved afterwards, so the old places stay known.
    // Users C, A, B ascending give order 1, 2, 0 and newRows 2, 0, 1: old row 0 goes to row 2.
    QVector<int> order(mRows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = mSortOrder == Qt::DescendingOrder;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) {
                  // Swapping the arguments, rather than negating the result, keeps two equal rows
                  // from each counting as less than the other, which std::sort forbids.
                  return descending ? less(mRows[b].mInfo, mRows[a].mInfo)
                                    : less(mRows[a].mInfo, mRows[b].mInfo);
              });
    QList<Row> sorted;
    sorted.reserve(mRows.size());
    QVector<int> newRows(mRows.size());
    for (int i = 0; i < order.size(); ++i)
    {
        sorted.append(std::move(mRows[order[i]]));
        newRows[order[i]] = i;
    }
    mRows = std::move(sorted);
    return newRows;
}

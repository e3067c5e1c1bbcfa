#pragma once

// One client connection as the Monitor tab shows it.

#include <QDateTime>
#include <QString>

struct GCVATConnectionInfo
{
    // The user name the desktop client reported.
    QString mUserName;
    // The client's address as the server recorded it.
    QString mIPAddress;
    QDateTime mConnected;
    bool mHasDisconnected = false;
    // Meaningful only when mHasDisconnected is set.
    QDateTime mDisconnected;
    // What the client reported about itself when it registered.
    QString mAdditionalClientInfo;
};

#pragma once
// The business methods over the host database. Each reads its parameter text, runs bound
// queries and answers with a rowset's XML text; failures are MethodError or SqliteError.

#include "installation/backend/SqliteDb.h"

#include <QByteArray>
#include <QString>

namespace backend {

struct MethodCall {
    SqliteDb& db;
    int userId;
    const QString& param;
};

// "bank_DataSeperate_List": <param FundID Ywrq Type/>; FundID 0 lists every account set's trades.
QByteArray listTrades(const MethodCall& call);
// "Get_Account_SysParam": <Param FundID Param Default Desc/>; one row, the value or the default.
QByteArray accountSysParam(const MethodCall& call);
// "Get_SysParam_Encrypt": the encrypted parameters (VC_CSDM, L_JMFS).
QByteArray encryptedParams(const MethodCall& call);
// "sys_Dictionary": <param Name/>; rows code, name in dictionary order.
QByteArray dictionary(const MethodCall& call);
// "sys_DatabaseDate": one row, d_now.
QByteArray databaseDate(const MethodCall& call);

} // namespace backend

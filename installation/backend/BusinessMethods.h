#pragma once
// The business methods over the host database. Each reads its parameter text, runs bound
// queries and answers with a rowset's XML text; failures are MethodError or DatabaseError.

#include "installation/backend/Database.h"

#include <QByteArray>
#include <QString>

namespace backend {

struct MethodCall {
    Database& db;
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

// The two writes need bit 0 of the caller's rights on the split form and check every item
// before they write: all items in one transaction, or none. Each change goes to the trade
// history with the values before and after it, the user and the database time. One row,
// l_count: the items applied.
// "Bank_DataSeperate_Add": <Param sjcf="0"> with <Item FundID rq Type sqbh tzlx ccfl/> items;
// the trade sqbh (its sn) of that date and category gets account set FundID.
QByteArray splitTrades(const MethodCall& call);
// "DataSperateImport": <param> with <Item rq cjbm tzlx ztbh mbb ccfl/> items; the trade with
// number cjbm (vc_cjbh) of that date; mbb is kept in the history.
QByteArray importSplits(const MethodCall& call);

} // namespace backend

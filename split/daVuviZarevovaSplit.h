#pragma once
// The parameter text of a split: one Item per ticked trade, in the order they were ticked, inside
// the envelope that "Bank_DataSeperate_Add" takes.

#include <QString>

class TVariantList;

struct TSplitChoice {
    QString fundId; // account set chosen in the dialog
    int investType = 0;
    QString positionClass;
};

// <Param sjcf="0" ><Item FundID=".." rq=".." Type=".." sqbh=".." tzlx=".." ccfl=".."/>...</Param>,
// every value written as escaped attribute text. Linear in the number of trades.
QString SplitParamText(const TSplitChoice& choice, const QString& businessDate, int businessType,
    const TVariantList& tradeIds);

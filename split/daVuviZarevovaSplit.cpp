// The frame's split: the dialog's choices for every ticked trade, sent in one call.

#include "split/daVuviZarevovaSplit.h"

#include "split/daVuviZarevovaEditForm.h"
#include "split/daVuviZarevovaFrame.h"

#include "host/DllInterface.h"
#include "host/Vnobjutils.h"
#include "host/Vnwinutils.h"
#include "host/Vnxmloperate.h"
#include "host/XmlParamWriter.h"

QString SplitParamText(const TSplitChoice& choice, const QString& businessDate, int businessType,
    const TVariantList& tradeIds)
{
    const QLatin1StringView head("<Param sjcf=\"0\" >");
    const QLatin1StringView tail("</Param>");

    // Every item but its trade ID is the same: written once, copied per trade.
    QString itemHead = QStringLiteral("<Item");
    // The attributes go out in the written order FundID, rq, Type, sqbh, tzlx, ccfl. The head
    // stops inside the open quote of sqbh and the tail begins by closing it, so the loop has just
    // the trade ID to put between them.
    AppendXmlAttr(itemHead, QLatin1StringView("FundID"), choice.fundId);
    AppendXmlAttr(itemHead, QLatin1StringView("rq"), businessDate);
    AppendXmlAttr(itemHead, QLatin1StringView("Type"), QString::number(businessType));
    itemHead += QLatin1String(" sqbh=\"");
    QString itemTail = QStringLiteral("\"");
    AppendXmlAttr(itemTail, QLatin1StringView("tzlx"), QString::number(choice.investType));
    AppendXmlAttr(itemTail, QLatin1StringView("ccfl"), choice.positionClass);
    itemTail += QLatin1String("/>");
    // An estimate for the reserve below: a longer ID makes the text grow once more but changes
    // nothing in the result.
    const qsizetype perItem = itemHead.size() + itemTail.size() + 20;

    QString text;
    text.reserve(head.size() + tail.size() + perItem * tradeIds.Count());
    text += head;
    // With no trades the loop adds nothing and the envelope comes out empty, so SplitTrades turns
    // an empty selection away before it gets here.
    for (int i = 0; i < tradeIds.Count(); ++i) {
        text += itemHead;
        AppendXmlAttrId(text, tradeIds.Get(i));
        text += itemTail;
    }
    text += tail;
    return text;
}

bool TDataSeperateListFrame::SplitTrades(QVariant&)
{
    QString param;
    if (!m_getParam || !m_getParam(param))
        return false;
    QString businessDate;
    int businessType = 0;
    {
        // Date and type are read from the same parameter that the list's query uses, so the split
        // is sent for the day and category on screen. "12" becomes 12, while "12a" or an empty
        // Type raises EConvertError before the dialog opens.
        const TXMLOperator list(param);
        businessDate = list.GetElementAttr(QString(), QStringLiteral("Ywrq")).toString();
        const QString typeCode = list.GetElementAttr(QString(), QStringLiteral("Type")).toString();
        bool whole = false;
        businessType = typeCode.toInt(&whole);
        if (!whole)
            throw EConvertError(QStringLiteral("业务类别“%1”不是整数").arg(typeCode));
    }

    // A trade the filter hides is not on the clerk's screen: it is not split.
    TVariantList trades;
    GetShownSelection(trades);
    if (trades.Count() == 0)
        return false;

    TSplitChoice choice;
    if (!ShowSplitDialog(choice.fundId, choice.investType, choice.positionClass, trades.Count()))
        return true;

    const QString text = SplitParamText(choice, businessDate, businessType, trades);
    QVariant result;
    QString error;
    // A negative return is the refusal, with its reason in error; zero and above count as done.
    if (BussinessMethod(QStringLiteral("Bank_DataSeperate_Add"), text, result, error) < 0) {
        vnMsgBox(error, QStringLiteral("数据拆分"), MB_ICONWARNING);
        return false;
    }
    return true;
}

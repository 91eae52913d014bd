// The frame's split: the dialog's choices for every ticked trade, sent in one call.

#include "split/daVuviZarevovaSplit.h"

#include "split/daVuviZarevovaEditForm.h"
#include "split/daVuviZarevovaFrame.h"

#include "host/DllInterface.h"
#include "host/Vnobjutils.h"
#include "host/Vnwinutils.h"
#include "host/Vnxmloperate.h"

namespace {

void appendAttribute(QString& out, QLatin1StringView name, QStringView value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('"');
}

} // namespace

QString SplitParamText(const TSplitChoice& choice, const QString& businessDate, int businessType,
    const TVariantList& tradeIds)
{
    const QString type = QString::number(businessType);
    const QString investType = QString::number(choice.investType);
    const QLatin1StringView head("<Param sjcf=\"0\" >");
    const QLatin1StringView tail("</Param>");

    // Every item but its trade ID is the same: one reservation covers them all.
    QString sameTail;
    appendAttribute(sameTail, QLatin1StringView("tzlx"), investType);
    appendAttribute(sameTail, QLatin1StringView("ccfl"), choice.positionClass);
    sameTail += QLatin1String("/>");
    QString sameHead = QStringLiteral("<Item");
    appendAttribute(sameHead, QLatin1StringView("FundID"), choice.fundId);
    appendAttribute(sameHead, QLatin1StringView("rq"), businessDate);
    appendAttribute(sameHead, QLatin1StringView("Type"), type);
    const qsizetype perItem = sameHead.size() + sameTail.size() + 16;

    QString text;
    text.reserve(head.size() + tail.size() + perItem * tradeIds.Count());
    text += head;
    for (int i = 0; i < tradeIds.Count(); ++i) {
        text += sameHead;
        appendAttribute(text, QLatin1StringView("sqbh"), tradeIds.Get(i).toString());
        text += sameTail;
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
        const TXMLOperator list(param);
        businessDate = list.GetElementAttr(QString(), QStringLiteral("Ywrq")).toString();
        const QString typeCode = list.GetElementAttr(QString(), QStringLiteral("Type")).toString();
        bool whole = false;
        businessType = typeCode.toInt(&whole);
        if (!whole)
            throw EConvertError(QStringLiteral("业务类别“%1”不是整数").arg(typeCode));
    }

    TSplitChoice choice;
    if (!ShowSplitDialog(choice.fundId, choice.investType, choice.positionClass))
        return true;

    const TVariantList none;
    const TVariantList* ticked = SelectList();
    const QString text = SplitParamText(choice, businessDate, businessType, ticked ? *ticked : none);
    QVariant result;
    QString error;
    if (BussinessMethod(QStringLiteral("Bank_DataSeperate_Add"), text, result, error) < 0) {
        vnMsgBox(error, QStringLiteral("数据拆分"), MB_ICONWARNING);
        return false;
    }
    return true;
}

// The frame's split: the dialog's choices for every ticked trade, sent in one call.

#include "split/daVuviZarevovaSplit.h"

#include "split/daVuviZarevovaEditForm.h"
#include "split/daVuviZarevovaFrame.h"

#include "host/DllInterface.h"
#include "host/Vnobjutils.h"
#include "host/Vnwinutils.h"
#include "host/Vnxmloperate.h"

#include <charconv>

namespace {

// The value as XML attribute text: runs without special characters are copied whole.
void appendEscaped(QString& out, QStringView value)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        const char* entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        }
        if (!entity)
            continue;
        out.append(value.constData() + from, i - from);
        out += QLatin1StringView(entity);
        from = i + 1;
    }
    out.append(value.constData() + from, value.size() - from);
}

void appendAttribute(QString& out, QLatin1StringView name, QStringView value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    appendEscaped(out, value);
    out += QLatin1Char('"');
}

// Trade IDs are whole numbers: written without a string of their own per trade.
void appendId(QString& out, const QVariant& id)
{
    char digits[24];
    std::to_chars_result written{};
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        written = std::to_chars(digits, digits + sizeof digits, id.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        written = std::to_chars(digits, digits + sizeof digits, id.toULongLong());
        break;
    default:
        appendEscaped(out, id.toString());
        return;
    }
    out += QLatin1StringView(digits, written.ptr);
}

} // namespace

QString SplitParamText(const TSplitChoice& choice, const QString& businessDate, int businessType,
    const TVariantList& tradeIds)
{
    const QLatin1StringView head("<Param sjcf=\"0\" >");
    const QLatin1StringView tail("</Param>");

    // Every item but its trade ID is the same: written once, copied per trade.
    QString itemHead = QStringLiteral("<Item");
    appendAttribute(itemHead, QLatin1StringView("FundID"), choice.fundId);
    appendAttribute(itemHead, QLatin1StringView("rq"), businessDate);
    appendAttribute(itemHead, QLatin1StringView("Type"), QString::number(businessType));
    itemHead += QLatin1String(" sqbh=\"");
    QString itemTail = QStringLiteral("\"");
    appendAttribute(itemTail, QLatin1StringView("tzlx"), QString::number(choice.investType));
    appendAttribute(itemTail, QLatin1StringView("ccfl"), choice.positionClass);
    itemTail += QLatin1String("/>");
    const qsizetype perItem = itemHead.size() + itemTail.size() + 20;

    QString text;
    text.reserve(head.size() + tail.size() + perItem * tradeIds.Count());
    text += head;
    for (int i = 0; i < tradeIds.Count(); ++i) {
        text += itemHead;
        appendId(text, tradeIds.Get(i));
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
    if (BussinessMethod(QStringLiteral("Bank_DataSeperate_Add"), text, result, error) < 0) {
        vnMsgBox(error, QStringLiteral("数据拆分"), MB_ICONWARNING);
        return false;
    }
    return true;
}

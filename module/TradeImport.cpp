#include "module/TradeImport.h"

#include "services/vnPubUtils.h"

#include "host/DllInterface.h"
#include "host/Vniniutils.h"
#include "host/Vnwaitform.h"
#include "host/Vnwinutils.h"
#include "host/XmlParamWriter.h"

#include "platform/ado/Error.h"
#include "platform/core/AsciiRules.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

const QString ReadCaption = QStringLiteral("导入数据");
const QString RowCaption = QStringLiteral("导入导入读取拆分数据");
const QString ImportCaption = QStringLiteral("导入拆分数据");

constexpr std::array<QLatin1StringView, 6> ItemAttributes{
    QLatin1StringView("rq"),
    QLatin1StringView("cjbm"),
    QLatin1StringView("tzlx"),
    QLatin1StringView("ztbh"),
    QLatin1StringView("mbb"),
    QLatin1StringView("ccfl"),
};

constexpr QStringView ItemOpening = u"<Item";
constexpr QStringView ItemClosing = u"/>";
constexpr QStringView ParamOpening = u"<param > ";
constexpr QStringView ParamClosing = u"</param>";

struct Message {
    QString text;
    QString caption;
};

// platform::trimmedBlanks over UTF-8 bytes: every byte up to 0x20 is an ASCII character there.
std::string_view trimmedUtf8(std::string_view value)
{
    size_t first = 0;
    size_t last = value.size();
    while (first < last && static_cast<unsigned char>(value[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(value[last - 1]) <= 0x20)
        --last;
    return value.substr(first, last - first);
}

bool isAscii(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// How a text goes between an attribute's quotes: as it is, ASCII or with characters beyond it
// (whose UTF-8 the store keeps well-formed), or with references (markup characters, line breaks,
// tabs, other control characters and NUL, which the general path deals with).
enum class AttrText { Ascii,
    Utf8,
    Referenced };

bool markup(unsigned char b)
{
    return b == '&' || b == '<' || b == '>' || b == '"' || b == '\'';
}

// Printable ASCII and no markup character. Written as one expression a byte over an index, the
// markup spelled out, the form the compiler checks many bytes at a time with: the usual column
// of codes and dates is checked whole in a fraction of the time its values take one by one.
bool plainAscii(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char other = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = p[i];
        other |= static_cast<unsigned char>(b - 0x20) >= 0x5F || b == '&' || b == '<' || b == '>' || b == '"' || b == '\'';
    }
    return other == 0;
}

AttrText attrText(std::string_view bytes)
{
    if (plainAscii(bytes))
        return AttrText::Ascii;
    bool referenced = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        referenced |= b < 0x20 || b == 0x7F || markup(b);
    }
    return referenced ? AttrText::Referenced : AttrText::Utf8;
}

// Plain items are written in blocks of this many characters, copied whole: a block may run past
// the part it holds, into the room that the next part or the item's spare end overwrites.
constexpr qsizetype BlockChars = 16;
using Block = std::array<char16_t, BlockChars>;
static_assert(std::all_of(ItemAttributes.begin(), ItemAttributes.end(),
                  [](QLatin1StringView name) { return ItemOpening.size() + name.size() + 3 <= BlockChars; }),
    "an item's part before each value fits a block");

// ASCII bytes widened to UTF-16 at `out`, a block at a time where a whole block can be read
// before `readable` (the end of the texts the value lies in), else one by one.
QChar* widenAscii(std::string_view value, const char* readable, QChar* out)
{
    const char* p = value.data();
    size_t left = value.size();
    while (left > 0 && readable - p >= BlockChars) {
        std::array<unsigned char, BlockChars> bytes;
        std::memcpy(bytes.data(), p, bytes.size());
        Block wide;
        std::copy(bytes.begin(), bytes.end(), wide.begin());
        std::memcpy(static_cast<void*>(out), wide.data(), sizeof wide);
        const size_t n = std::min(left, size_t(BlockChars));
        p += n;
        out += n;
        left -= n;
    }
    for (; left > 0; --left)
        *out++ = QChar(char16_t(static_cast<unsigned char>(*p++)));
    return out;
}

// The items of rows whose six fields hold texts that go between the quotes as they are (the
// usual rows of codes, dates and names), written straight into the items' text without a
// QString per value; any other row is left to the general path.
class PlainItemWriter {
public:
    PlainItemWriter(const ado::RowStore& store, const std::array<QString, ItemAttributes.size()>& attributeOpenings)
        : m_store(store)
    {
        for (size_t i = 0; i < m_openings.size(); ++i) {
            const QString part = (i == 0 ? ItemOpening.toString() : QStringLiteral("\"")) + attributeOpenings[i];
            std::copy(part.utf16(), part.utf16() + part.size(), m_openings[i].begin());
            m_openingSizes[i] = part.size();
            // A column whose texts all go as they are spares looking at its values one by one.
            const std::vector<char>& texts = store.column(int(i)).utf8;
            m_columnTexts[i] = attrText(std::string_view(texts.data(), texts.size()));
        }
    }

    // False, with `text` as it was, for a row that is not plain. The fields are texts.
    bool append(QString& text, int row)
    {
        std::array<std::string_view, ItemAttributes.size()> values;
        std::array<AttrText, ItemAttributes.size()> kinds;
        // UTF-16 takes at most as many units as UTF-8 takes bytes.
        qsizetype room = Closing.size();
        for (size_t i = 0; i < values.size(); ++i) {
            const int field = int(i);
            if (m_store.isNull(row, field))
                return false;
            values[i] = trimmedUtf8(m_store.utf8(row, field));
            if (values[i].empty())
                return false;
            kinds[i] = m_columnTexts[i] == AttrText::Referenced ? attrText(values[i]) : m_columnTexts[i];
            if (kinds[i] == AttrText::Referenced)
                return false;
            room += m_openingSizes[i] + qsizetype(values[i].size());
        }
        const qsizetype at = text.size();
        text.resize(at + room + BlockChars);
        QChar* const start = text.data() + at;
        QChar* out = start;
        for (size_t i = 0; i < values.size(); ++i) {
            std::memcpy(static_cast<void*>(out), m_openings[i].data(), sizeof(Block));
            out += m_openingSizes[i];
            if (kinds[i] == AttrText::Ascii) {
                const std::vector<char>& texts = m_store.column(int(i)).utf8;
                out = widenAscii(values[i], texts.data() + texts.size(), out);
            } else {
                out = m_utf8.appendToBuffer(out, QByteArrayView(values[i].data(), qsizetype(values[i].size())));
            }
        }
        out = std::copy(Closing.begin(), Closing.end(), out);
        text.resize(at + (out - start));
        return true;
    }

private:
    static constexpr QStringView Closing = u"\"/>";

    const ado::RowStore& m_store;
    // '<Item rq="', '" cjbm="', ... each in a block.
    std::array<Block, ItemAttributes.size()> m_openings{};
    std::array<qsizetype, ItemAttributes.size()> m_openingSizes{};
    std::array<AttrText, ItemAttributes.size()> m_columnTexts{};
    // Each value on its own, decoded as QString::fromUtf8 decodes it.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// XML cannot carry a NUL, and cutting the text there would import another value than the cell's.
void refuseNul(const std::array<QStringView, ItemAttributes.size()>& values, int item)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].contains(QChar(0)))
            throw ado::Error(ado::Error::Kind::Field,
                QStringLiteral("第 %1 条可导入的数据（成交编号 %2）的第 %3 列含有 NUL 字符，未导入任何数据")
                    .arg(item)
                    .arg(values[1].toString().replace(QChar(0), QLatin1Char(' ')))
                    .arg(i + 1));
    }
}

bool isDbaseFile(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1StringView("dbf"), Qt::CaseInsensitive) == 0;
}

// Everything of an import that runs under the hourglass and the wait window; the message to show
// once they are gone.
Message readAndSend(const QString& fileName, const std::function<void()>& reloadVisibleList)
{
    const WaitCursorScope cursor;
    const WaitFormScope wait(QStringLiteral("读取拆分数据开始，请稍候..."));

    QString query;
    if (!isDbaseFile(fileName)) {
        WriteIniValue(IniFilename(), QStringLiteral("DataSeprateImport"), QStringLiteral("DefaultExt"), QStringLiteral("1"));
        query = QStringLiteral("select * from [$A2:IU65535]");
    }
    ado::RecordsetPtr rows;
    QString error;
    if (!ReadWorkbook(query, fileName, false, rows, error) && !error.isEmpty())
        return Message{error, ReadCaption};
    if (!rows) {
        // The reader gave neither rows nor a reason (its library may be missing): say so.
        return Message{QStringLiteral("无法读取导入文件“%1”：没有得到任何数据，也没有说明原因。未导入任何数据。")
                           .arg(QFileInfo(fileName).fileName()),
            ReadCaption};
    }

    TImportItems items;
    try {
        items = ReadImportItems(*rows);
    } catch (const ado::Error& e) {
        return Message{QStringLiteral("读取导入读取拆分数据！\r") + e.message(), RowCaption};
    }
    if (items.count == 0) {
        return Message{QStringLiteral("导入文件中没有可导入的行（每行的前六列：日期、成交编号、投资类型、账套、"
                                      "第五列和持仓分类都须有值），未导入任何数据。"),
            ImportCaption};
    }

    ShowWaitForm(QStringLiteral("导入拆分数据开始，请稍候..."));
    QVariant result;
    QString hostError;
    if (BussinessMethod(QStringLiteral("DataSperateImport"), ImportParamText(std::move(items.text)), result, hostError) < 0) {
        if (hostError.isEmpty())
            hostError = QStringLiteral("导入拆分数据失败：主机没有说明原因。");
        return Message{hostError, ImportCaption};
    }
    reloadVisibleList();
    return Message{QStringLiteral("导入拆分数据成功\n共导入 %1 笔成交").arg(items.count), ImportCaption};
}

} // namespace

TImportItems ReadImportItems(ado::Recordset& rows)
{
    TImportItems items;
    // ' rq="' and the like, made once.
    std::array<QString, ItemAttributes.size()> attributeOpenings;
    for (size_t i = 0; i < ItemAttributes.size(); ++i)
        attributeOpenings[i] = QLatin1Char(' ') + ItemAttributes[i] + QLatin1StringView("=\"");
    std::array<QStringView, ItemAttributes.size()> values;
    std::array<QString, ItemAttributes.size()> converted; // the texts of fields that hold no text
    // More than a row of codes and dates takes (about 100 characters), so that the text is not
    // copied as it grows: pages of the room that stays unused are never touched.
    items.text.reserve(qsizetype(rows.recordCount()) * 128 + ParamOpening.size() + ParamClosing.size());
    const ado::RowStore& store = rows.rows();
    const bool fieldMissing = rows.fieldCount() < int(values.size());
    bool allText = !fieldMissing;
    for (int field = 0; allText && field < int(values.size()); ++field)
        allText = store.column(field).kind == ado::ValueKind::String;
    std::optional<PlainItemWriter> plainItems;
    if (allText)
        plainItems.emplace(store, attributeOpenings);
    rows.moveFirst();
    while (!rows.eof()) {
        // The recordset raises its error for a field it lacks.
        if (fieldMissing)
            rows.isNull(rows.fieldCount());
        const int row = rows.currentRow();
        if (plainItems && plainItems->append(items.text, row)) {
            ++items.count;
            rows.moveNext();
            continue;
        }
        bool usable = true;
        for (size_t i = 0; i < values.size(); ++i) {
            const int field = int(i);
            // A null reads as empty, whatever its field's type would make of it.
            if (store.isNull(row, field)) {
                values[i] = QStringView();
            } else if (store.column(field).kind == ado::ValueKind::String) {
                const std::string_view text = trimmedUtf8(store.utf8(row, field));
                // Codes and dates are ASCII: widened into the field's buffer, which keeps its room.
                converted[i].resize(0);
                if (isAscii(text))
                    converted[i].append(QLatin1StringView(text.data(), qsizetype(text.size())));
                else
                    converted[i].append(QString::fromUtf8(text.data(), qsizetype(text.size())));
                values[i] = converted[i];
            } else {
                converted[i] = store.value(row, field).toString();
                values[i] = platform::trimmedBlanks(converted[i]);
            }
            usable = usable && !values[i].isEmpty();
        }
        if (usable) {
            refuseNul(values, items.count + 1);
            items.text += ItemOpening;
            for (size_t i = 0; i < values.size(); ++i) {
                items.text += attributeOpenings[i];
                AppendXmlAttrValue(items.text, values[i]);
                items.text += u'"';
            }
            items.text += ItemClosing;
            ++items.count;
        }
        rows.moveNext();
    }
    return items;
}

QString ImportParamText(QString items)
{
    const qsizetype size = items.size();
    items.resize(size + ParamOpening.size() + ParamClosing.size());
    QChar* data = items.data();
    std::memmove(data + ParamOpening.size(), data, size_t(size) * sizeof(QChar));
    std::copy(ParamOpening.begin(), ParamOpening.end(), data);
    std::copy(ParamClosing.begin(), ParamClosing.end(), data + ParamOpening.size() + size);
    return items;
}

void ImportTradeSplits(const QString& fileName, const std::function<void()>& reloadVisibleList)
{
    const Message message = readAndSend(fileName, reloadVisibleList);
    vnMsgBox(message.text, message.caption, MB_ICONWARNING);
}

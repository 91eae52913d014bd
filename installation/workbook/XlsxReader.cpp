#include "installation/workbook/XlsxReader.h"

#include "installation/workbook/ReadError.h"
#include "installation/workbook/NumberFormat.h"
#include "installation/workbook/XlsxPackage.h"
#include "installation/workbook/XlsxXmlScanner.h"
#include "platform/ado/RowsetXmlText.h"

#include <QDate>
#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {
namespace {

using namespace xlscells;

constexpr int MaxRows = 1048576;
constexpr int MaxCols = 16384;
// The last row (0-based) of a sheet of the old format: a range reaching it means "to the end".
constexpr int OldFormatLastRow = 65534;
// Far beyond a million rows of the six columns the import reads, far below what exhausts memory
// (40 bytes a cell, 8 a shared string, before the rows are made).
constexpr std::size_t MaxCells = std::size_t(1) << 23;
constexpr std::size_t MaxSharedStrings = std::size_t(1) << 23;
// The least a cell with a value takes in a sheet: <c r="A1"><v>1</v></c>.
constexpr std::int64_t BytesPerCell = 24;

[[noreturn]] void damaged(const QString& fileName, const QString& part, const QString& detail)
{
    throw ReadError(QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2：%3）").arg(fileName, part, detail));
}

void checkCancel(const CancelFlag* cancel, const QString& fileName)
{
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
        throw ReadError(readCancelled(fileName));
}

[[noreturn]] void outOfBounds(const QString& fileName)
{
    throw ReadError(QStringLiteral("工作表超出 Excel 的范围（最多 1,048,576 行、16,384 列），无法读取：%1").arg(fileName));
}

std::string_view localName(std::string_view qualified)
{
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Attributes and children by local name: some writers put every element in a prefixed namespace.
const char* attributeOf(const pugi::xml_node& node, std::string_view name)
{
    for (const pugi::xml_attribute& a : node.attributes()) {
        if (localName(a.name()) == name)
            return a.value();
    }
    return nullptr;
}

std::vector<pugi::xml_node> childrenOf(const pugi::xml_node& node, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element && localName(child.name()) == name)
            found.push_back(child);
    }
    return found;
}

pugi::xml_node childOf(const pugi::xml_node& node, std::string_view name)
{
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element && localName(child.name()) == name)
            return child;
    }
    return {};
}

std::optional<int> wholeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

class Document {
public:
    Document(const XlsxPackage& package, const QString& part)
        : m_bytes(package.read(part))
    {
        const pugi::xml_parse_result result = m_doc.load_buffer(m_bytes.constData(), size_t(m_bytes.size()));
        if (!result)
            damaged(package.fileName(), part, QString::fromUtf8(result.description()));
    }

    pugi::xml_node root() const { return m_doc.document_element(); }

private:
    QByteArray m_bytes;
    pugi::xml_document m_doc;
};

struct Relationship {
    QString type;
    QString target; // a part name
};

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A target relative to the folder of the part holding the relationship, or absolute.
std::optional<QString> resolve(const QString& source, const QString& target)
{
    const QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(source) + target;
    QStringList parts;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts << segment;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

// The relationships of a part ("" for the package's own), by id.
std::map<QString, Relationship> relationshipsOf(const XlsxPackage& package, const QString& source)
{
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    const QString relsPart = folderOf(source) + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
    std::map<QString, Relationship> found;
    if (!package.contains(relsPart))
        return found;
    const Document rels(package, relsPart);
    for (const pugi::xml_node& r : childrenOf(rels.root(), "Relationship")) {
        const char* id = attributeOf(r, "Id");
        const char* type = attributeOf(r, "Type");
        const char* target = attributeOf(r, "Target");
        const char* mode = attributeOf(r, "TargetMode");
        if (id == nullptr || type == nullptr || target == nullptr || (mode != nullptr && std::string_view(mode) == "External"))
            continue;
        if (const auto part = resolve(source, QString::fromUtf8(target)))
            found[QString::fromUtf8(id)] = {QString::fromUtf8(type), *part};
    }
    return found;
}

// Transitional and strict relationship types end alike.
bool isType(const Relationship& r, QLatin1StringView kind)
{
    return r.type.endsWith(QLatin1Char('/') + kind);
}

bool sameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

struct WorkbookParts {
    QString sheet;
    int sheetIndex = 0;
    bool date1904 = false;
    QString styles;
    QString sharedStrings;
};

WorkbookParts workbookParts(const XlsxPackage& package, const QString& sheetName)
{
    const QString& fileName = package.fileName();
    QString workbookPart;
    for (const auto& [id, r] : relationshipsOf(package, QString())) {
        if (isType(r, QLatin1StringView("officeDocument")))
            workbookPart = r.target;
    }
    if (workbookPart.isEmpty()) {
        if (!package.contains(QStringLiteral("xl/workbook.xml")))
            throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xlsx）：文件中没有工作簿数据。").arg(fileName));
        workbookPart = QStringLiteral("xl/workbook.xml");
    }
    const Document workbook(package, workbookPart);
    if (localName(workbook.root().name()) != "workbook")
        throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xlsx）：文件中没有工作簿数据。").arg(fileName));

    WorkbookParts parts;
    const char* date1904 = attributeOf(childOf(workbook.root(), "workbookPr"), "date1904");
    parts.date1904 = date1904 != nullptr && (std::string_view(date1904) == "1" || std::string_view(date1904) == "true");

    const auto rels = relationshipsOf(package, workbookPart);
    for (const auto& [id, r] : rels) {
        if (isType(r, QLatin1StringView("styles")))
            parts.styles = r.target;
        else if (isType(r, QLatin1StringView("sharedStrings")))
            parts.sharedStrings = r.target;
    }

    struct Sheet {
        QString name;
        QString part;
        int index;
    };
    std::vector<Sheet> sheets;
    const auto sheetNodes = childrenOf(childOf(workbook.root(), "sheets"), "sheet");
    for (size_t i = 0; i < sheetNodes.size(); ++i) {
        const char* id = attributeOf(sheetNodes[i], "id");
        const auto r = id == nullptr ? rels.end() : rels.find(QString::fromUtf8(id));
        // Chart sheets hold no cells.
        if (r == rels.end() || !isType(r->second, QLatin1StringView("worksheet")))
            continue;
        const char* name = attributeOf(sheetNodes[i], "name");
        sheets.push_back({QString::fromUtf8(name == nullptr ? "" : name), r->second.target, int(i)});
    }
    if (sheets.empty())
        throw ReadError(QStringLiteral("工作簿中没有工作表：%1").arg(fileName));
    const Sheet* chosen = &sheets.front();
    if (!sheetName.isEmpty()) {
        chosen = nullptr;
        for (const Sheet& s : sheets) {
            if (s.name == sheetName) {
                chosen = &s;
                break;
            }
        }
        for (const Sheet& s : sheets) {
            if (chosen == nullptr && sameIgnoringAsciiCase(s.name, sheetName))
                chosen = &s;
        }
        if (chosen == nullptr)
            throw ReadError(QStringLiteral("工作簿中没有名为“%1”的工作表：%2").arg(sheetName, fileName));
    }
    if (!package.contains(chosen->part))
        damaged(fileName, chosen->part, QStringLiteral("缺少这一部分"));
    parts.sheet = chosen->part;
    parts.sheetIndex = chosen->index;
    return parts;
}

// The date kind of each cell style (the s attribute of a cell).
std::vector<Kind> styleKinds(const XlsxPackage& package, const QString& part)
{
    std::vector<Kind> kinds;
    if (part.isEmpty() || !package.contains(part))
        return kinds;
    const Document styles(package, part);
    std::map<int, Kind> custom;
    for (const pugi::xml_node& f : childrenOf(childOf(styles.root(), "numFmts"), "numFmt")) {
        const char* id = attributeOf(f, "numFmtId");
        const char* code = attributeOf(f, "formatCode");
        const auto number = id == nullptr ? std::nullopt : wholeNumber(id);
        if (number && code != nullptr)
            custom[*number] = formatCodeKind(code);
    }
    for (const pugi::xml_node& xf : childrenOf(childOf(styles.root(), "cellXfs"), "xf")) {
        const char* id = attributeOf(xf, "numFmtId");
        const int number = id == nullptr ? 0 : wholeNumber(id).value_or(0);
        const auto it = custom.find(number);
        kinds.push_back(it != custom.end() ? it->second : builtInFormatKind(number));
    }
    return kinds;
}

// The UTF-16 unit of an escape "_x000D_" at text[i], or -1.
int escapedUnit(std::string_view text, std::size_t i)
{
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int d = ado::rowsetxml::hexValue(text[k]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// Characters that XML cannot hold are stored as _xHHHH_ (a literal "_x" as _x005F_x).
void appendUnescaped(std::string& out, std::string_view text)
{
    std::size_t done = 0;
    for (std::size_t i = text.find("_x"); i != std::string_view::npos; i = text.find("_x", i)) {
        int unit = escapedUnit(text, i);
        if (unit < 0) {
            i += 2;
            continue;
        }
        out.append(text.data() + done, i - done);
        i += 7;
        char16_t units[2] = {char16_t(unit), 0};
        int count = 1;
        if (QChar::isHighSurrogate(char16_t(unit))) {
            const int low = escapedUnit(text, i);
            if (low >= 0 && QChar::isLowSurrogate(char16_t(low))) {
                units[1] = char16_t(low);
                count = 2;
                i += 7;
            }
        }
        const QByteArray utf8 = QString::fromUtf16(units, count).toUtf8();
        out.append(utf8.constData(), utf8.size());
        done = i;
    }
    out.append(text.data() + done, text.size() - done);
}

// The scanner leaves the bytes of texts as the file has them: ill-formed UTF-8 becomes U+FFFD,
// as the cells promise.
std::string wellFormed(std::string text)
{
    if (QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8())
        return text;
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
}

// The text of a shared string (si) or an inline string (is), the scanner at its start.
std::string stringItem(XlsxXmlScanner& xml)
{
    const int level = xml.depth();
    std::string text;
    for (;;) {
        const XlsxXmlScanner::Token token = xml.next();
        if (token == XlsxXmlScanner::EndElement && xml.depth() < level)
            break;
        if (token != XlsxXmlScanner::StartElement)
            continue;
        if (xml.name() == "t")
            text += xml.elementText();
        else if (xml.name() != "r")
            xml.skipElement(); // run properties, phonetic runs and their properties
    }
    std::string unescaped;
    appendUnescaped(unescaped, text);
    return wellFormed(std::move(unescaped));
}

// Within the shared strings' data, which their part's cap keeps below 4 GB.
struct Span {
    std::uint32_t offset;
    std::uint32_t length;
};

std::vector<Span> readSharedStrings(const XlsxPackage& package, const QString& part, QByteArray& data, const CancelFlag* cancel)
{
    std::vector<Span> spans;
    if (part.isEmpty() || !package.contains(part))
        return spans;
    const auto stream = package.stream(part);
    XlsxXmlScanner xml(*stream, package.fileName(), part);
    for (XlsxXmlScanner::Token t = xml.next(); t != XlsxXmlScanner::Finished; t = xml.next()) {
        if (t != XlsxXmlScanner::StartElement || xml.depth() == 1)
            continue;
        if (xml.depth() == 2 && xml.name() == "si") {
            if (spans.size() % 4096 == 0)
                checkCancel(cancel, package.fileName());
            if (spans.size() == MaxSharedStrings)
                throw ReadError(QStringLiteral("工作簿的共享文字过多（超过 %L1 个），无法读取：%2").arg(MaxSharedStrings).arg(package.fileName()));
            const std::string text = stringItem(xml);
            spans.push_back({std::uint32_t(data.size()), std::uint32_t(text.size())});
            data.append(text.data(), qsizetype(text.size()));
        } else {
            xml.skipElement();
        }
    }
    return spans;
}

// "B9" as 0-based row and column.
std::optional<std::pair<int, int>> cellReference(std::string_view ref, const QString& fileName)
{
    std::size_t i = 0;
    long long col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        col = col * 26 + ((ref[i] | 0x20) - 'a' + 1);
        if (col > MaxCols)
            outOfBounds(fileName);
        ++i;
    }
    long long row = 0;
    const std::size_t digits = i;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
        row = row * 10 + (ref[i] - '0');
        if (row > MaxRows)
            outOfBounds(fileName);
    }
    if (digits == 0 || i == digits || i != ref.size() || row == 0)
        return std::nullopt;
    return std::pair{int(row - 1), int(col - 1)};
}

// "XFD9" for row 8, column 16383.
QString cellName(int row, int col)
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// "2024-03-20" or "2024-03-20T09:30:00(.fff)(Z)" (cells of type d) as a serial of the 1900 system.
std::optional<double> isoSerial(std::string_view text)
{
    const QString s = QString::fromLatin1(text.data(), qsizetype(text.size()));
    const QDate date = QDate::fromString(s.left(10), Qt::ISODate);
    if (!date.isValid() || s.size() < 10)
        return std::nullopt;
    double serial = double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    if (serial < 61)
        serial -= 1; // before the fictitious 1900-02-29
    if (s.size() > 10) {
        if (s[10] != QLatin1Char('T'))
            return std::nullopt;
        QString timeText = s.mid(11);
        if (timeText.endsWith(QLatin1Char('Z')))
            timeText.chop(1);
        QTime time = QTime::fromString(timeText, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        serial += time.msecsSinceStartOfDay() / 86400000.0;
    }
    return serial;
}

// The t attribute of a cell.
enum class CellType { Number,
    Shared,
    Inline,
    FormulaText,
    Boolean,
    Error,
    IsoDate,
    Unknown };

CellType cellType(std::optional<std::string_view> t)
{
    if (!t || *t == "n")
        return CellType::Number;
    if (*t == "s")
        return CellType::Shared;
    if (*t == "inlineStr")
        return CellType::Inline;
    if (*t == "str")
        return CellType::FormulaText;
    if (*t == "b")
        return CellType::Boolean;
    if (*t == "e")
        return CellType::Error;
    if (*t == "d")
        return CellType::IsoDate;
    return CellType::Unknown;
}

class SheetBuilder {
public:
    SheetBuilder(SheetCells& sheet, const std::vector<Span>& shared, const std::vector<Kind>& styles, bool date1904,
        const CellRange& range, const QString& fileName)
        : m_sheet(sheet)
        , m_shared(shared)
        , m_styles(styles)
        , m_date1904(date1904)
        , m_range(range)
        , m_lastRow(range.lastRow >= OldFormatLastRow ? MaxRows - 1 : range.lastRow)
        , m_fileName(fileName)
    {
    }

    bool inRange(int row, int col) const
    {
        return row >= m_range.firstRow && row <= m_lastRow && col >= m_range.firstCol && col <= m_range.lastCol;
    }
    bool pastRange(int row) const { return row > m_lastRow; }

    // False when the value text is no value of the type. An inline string comes unescaped.
    bool add(int row, int col, CellType type, int style, const std::string& value)
    {
        XlsCell cell;
        cell.row = row - m_range.firstRow;
        cell.col = col - m_range.firstCol;
        switch (type) {
        case CellType::Shared: {
            const auto index = wholeNumber(value);
            if (!index || *index < 0 || size_t(*index) >= m_shared.size())
                return false;
            const Span& span = m_shared[size_t(*index)];
            cell.kind = Text;
            push(cell, span.offset, span.length);
            return true;
        }
        case CellType::Inline:
            cell.kind = Text;
            pushText(cell, value);
            return true;
        case CellType::FormulaText: {
            cell.kind = Text;
            std::string unescaped;
            appendUnescaped(unescaped, value);
            pushText(cell, wellFormed(std::move(unescaped)));
            return true;
        }
        case CellType::Boolean:
            if (value != "0" && value != "1" && value != "true" && value != "false")
                return false;
            cell.kind = Boolean;
            cell.whole = value == "1" || value == "true" ? 1 : 0;
            push(cell, -1, 0);
            return true;
        case CellType::Error:
            cell.kind = Error;
            pushText(cell, wellFormed(value));
            return true;
        case CellType::IsoDate: {
            if (value.empty())
                return true;
            const auto serial = isoSerial(value);
            if (!serial)
                return false;
            Kind kind = styleKind(style);
            if (kind == Number)
                kind = std::fmod(*serial, 1.0) == 0 ? Date : DateTime;
            cell.kind = kind;
            cell.number = *serial;
            push(cell, -1, 0);
            return true;
        }
        case CellType::Number: {
            if (value.empty())
                return true;
            double number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number))
                return false;
            cell.kind = styleKind(style);
            cell.number = cell.kind == Number ? number : serial1900(number, m_date1904);
            push(cell, -1, 0);
            return true;
        }
        case CellType::Unknown:
            break;
        }
        return false;
    }

    // Room for the cells a sheet of that many bytes holds at most, up to a million: saves moving
    // them as they grow, without taking much more than they need.
    void reserve(std::int64_t sheetBytes)
    {
        const std::size_t cells = std::size_t(std::clamp<std::int64_t>(sheetBytes / BytesPerCell, 0, 1 << 20));
        m_sheet.cells.reserve(cells);
        m_offsets.reserve(cells);
    }

    // Points the texts into the finished data.
    void finish()
    {
        for (size_t i = 0; i < m_sheet.cells.size(); ++i) {
            if (m_offsets[i] >= 0)
                m_sheet.cells[i].text = m_sheet.data.constData() + m_offsets[i];
        }
    }

private:
    Kind styleKind(int style) const
    {
        return style >= 0 && size_t(style) < m_styles.size() ? m_styles[size_t(style)] : Number;
    }

    void pushText(XlsCell& cell, std::string_view text)
    {
        const qsizetype offset = m_sheet.data.size();
        m_sheet.data.append(text.data(), qsizetype(text.size()));
        push(cell, offset, qsizetype(text.size()));
    }

    void push(XlsCell& cell, qsizetype offset, qsizetype length)
    {
        if (m_sheet.cells.size() == MaxCells)
            throw ReadError(QStringLiteral("工作表中有值的单元格过多（超过 %L1 个），无法读取：%2").arg(MaxCells).arg(m_fileName));
        cell.length = std::uint32_t(length);
        m_sheet.cells.push_back(cell);
        m_offsets.push_back(offset);
    }

    SheetCells& m_sheet;
    const std::vector<Span>& m_shared;
    const std::vector<Kind>& m_styles;
    bool m_date1904;
    CellRange m_range;
    int m_lastRow;
    QString m_fileName;
    std::vector<qsizetype> m_offsets;
};

void readSheet(const XlsxPackage& package, const QString& part, SheetBuilder& builder, const CancelFlag* cancel)
{
    const QString& fileName = package.fileName();
    const auto stream = package.stream(part);
    XlsxXmlScanner xml(*stream, fileName, part);
    int row = -1;
    int col = -1;
    for (XlsxXmlScanner::Token t = xml.next(); t != XlsxXmlScanner::Finished; t = xml.next()) {
        if (t != XlsxXmlScanner::StartElement)
            continue;
        const int depth = xml.depth();
        if (depth == 1) {
            if (xml.name() != "worksheet")
                damaged(fileName, part, QStringLiteral("不是工作表"));
        } else if (depth == 2) {
            if (xml.name() != "sheetData")
                xml.skipElement();
        } else if (depth == 3 && xml.name() == "row") {
            const auto r = xml.attribute("r");
            long long number = row + 2;
            if (r) {
                const auto [end, error] = std::from_chars(r->data(), r->data() + r->size(), number);
                if (error == std::errc::result_out_of_range)
                    outOfBounds(fileName);
                if (error != std::errc() || end != r->data() + r->size() || number < 1)
                    damaged(fileName, part, QStringLiteral("行号无效：%1").arg(QString::fromUtf8(r->data(), qsizetype(r->size()))));
            }
            if (number > MaxRows)
                outOfBounds(fileName);
            if (number - 1 <= row)
                damaged(fileName, part, QStringLiteral("第 %1 行不在前一行之后").arg(number));
            row = int(number - 1);
            col = -1;
            if (row % 1024 == 0)
                checkCancel(cancel, fileName);
            if (builder.pastRange(row))
                return;
        } else if (depth == 4 && xml.name() == "c") {
            int cellRow = row;
            int cellCol = col + 1;
            if (const auto r = xml.attribute("r")) {
                const auto ref = cellReference(*r, fileName);
                if (!ref)
                    damaged(fileName, part, QStringLiteral("单元格位置无效：%1").arg(QString::fromUtf8(r->data(), qsizetype(r->size()))));
                std::tie(cellRow, cellCol) = *ref;
            }
            if (cellCol >= MaxCols)
                outOfBounds(fileName);
            if (row < 0 || cellRow != row || cellCol <= col)
                damaged(fileName, part, QStringLiteral("单元格 %1 不在它的行中或顺序有误").arg(cellName(cellRow, cellCol)));
            col = cellCol;
            const CellType type = cellType(xml.attribute("t"));
            const auto styleText = xml.attribute("s");
            const int style = styleText ? wholeNumber(*styleText).value_or(-1) : 0;

            std::string value;
            bool hasValue = false;
            const auto plain = type == CellType::Inline ? std::nullopt : xml.onlyChildText("v");
            if (plain) {
                value.assign(*plain);
                hasValue = true;
            }
            while (!plain) {
                const XlsxXmlScanner::Token token = xml.next();
                if (token == XlsxXmlScanner::EndElement && xml.depth() < depth)
                    break;
                if (token != XlsxXmlScanner::StartElement)
                    continue;
                if (xml.name() == "v" && type != CellType::Inline) {
                    value = xml.elementText();
                    hasValue = true;
                } else if (xml.name() == "is" && type == CellType::Inline) {
                    value = stringItem(xml);
                    hasValue = true;
                } else {
                    xml.skipElement(); // the formula, extensions
                }
            }
            if (hasValue && builder.inRange(cellRow, cellCol) && !builder.add(cellRow, cellCol, type, style, value))
                damaged(fileName, part, QStringLiteral("单元格 %1 的值无效").arg(cellName(cellRow, cellCol)));
        } else {
            xml.skipElement();
        }
    }
}

SheetCells readPackage(const XlsxPackage& package, const SheetQuery& query, const CancelFlag* cancel)
{
    const WorkbookParts parts = workbookParts(package, query.sheetName);
    const std::vector<Kind> styles = styleKinds(package, parts.styles);
    SheetCells sheet;
    sheet.sheetIndex = parts.sheetIndex;
    const std::vector<Span> shared = readSharedStrings(package, parts.sharedStrings, sheet.data, cancel);
    SheetBuilder builder(sheet, shared, styles, parts.date1904, query.range, package.fileName());
    builder.reserve(package.declaredSize(parts.sheet));
    readSheet(package, parts.sheet, builder, cancel);
    builder.finish();
    return sheet;
}

} // namespace

SheetCells readXlsxCells(const QString& fileName, const SheetQuery& query, const CancelFlag* cancel)
{
    return readPackage(XlsxPackage::open(fileName), query, cancel);
}

SheetCells readXlsxCells(const QByteArray& bytes, const QString& fileName, const SheetQuery& query)
{
    return readPackage(XlsxPackage::openBytes(bytes, fileName), query, nullptr);
}

} // namespace workbook

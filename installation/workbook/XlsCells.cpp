#include "installation/workbook/XlsCells.h"

#include "installation/workbook/ReadError.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <dlfcn.h>

#include <cstring>

namespace workbook {
namespace {

using namespace xlscells;

// Parsing all sheets of the largest workbooks takes seconds; minutes mean the reader hangs.
constexpr int TimeoutMs = 120000;

// FreeXL's error codes (freexl.h) that get their own words.
constexpr int FileNotFound = -1;
constexpr int InsufficientMemory = -4;
constexpr int InvalidCfbfHeader = -7;
constexpr int WorkbookNotFound = -17;
constexpr int InvalidCharacter = -20;
constexpr int UnsupportedCharset = -21;

QString damaged(const QString& fileName, int code)
{
    return QStringLiteral("Excel 工作簿已损坏，无法读取：%1（错误代码 %2）").arg(fileName).arg(code);
}

class Input {
public:
    Input(const QByteArray& data, const QString& fileName)
        : m_data(data)
        , m_fileName(fileName)
    {
    }

    const char* take(qint64 n)
    {
        if (n < 0 || m_pos + n > m_data.size())
            throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(m_fileName));
        const char* p = m_data.constData() + m_pos;
        m_pos += n;
        return p;
    }
    template <typename T> T number()
    {
        T v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return qFromLittleEndian(v);
    }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    const QByteArray& m_data;
    const QString& m_fileName;
    qint64 m_pos = 0;
};

QString openFailure(int code, const QString& fileName)
{
    switch (code) {
    case FileNotFound:
        return QStringLiteral("无法打开文件：%1").arg(fileName);
    case InsufficientMemory:
        return QStringLiteral("内存不足，无法读取工作簿：%1").arg(fileName);
    case InvalidCfbfHeader:
        return QStringLiteral("“%1”不是 Excel 工作簿（.xls）。").arg(fileName);
    case WorkbookNotFound:
        return QStringLiteral("“%1”不是 Excel 工作簿（.xls）：文件中没有工作簿数据。").arg(fileName);
    case InvalidCharacter:
    case UnsupportedCharset:
        return QStringLiteral("工作簿的文字编码无法识别：%1").arg(fileName);
    default:
        return damaged(fileName, code);
    }
}

SheetCells decode(const QByteArray& output, const QString& fileName, const SheetQuery& query)
{
    SheetCells sheet;
    sheet.data = output;
    Input in(sheet.data, fileName);
    if (std::memcmp(in.take(sizeof Magic), Magic, sizeof Magic) != 0)
        throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(fileName));
    switch (in.number<std::uint8_t>()) {
    case Ok:
        break;
    case OpenFailed:
        throw ReadError(openFailure(in.number<std::int32_t>(), fileName));
    case NoHandle:
        throw ReadError(QStringLiteral("Excel 工作簿无法读取：%1（文件已损坏，或含有无法解析的内容）").arg(fileName));
    case Protected:
        throw ReadError(QStringLiteral("工作簿有密码保护，无法读取：%1").arg(fileName));
    case NoSheets:
        throw ReadError(QStringLiteral("工作簿中没有工作表：%1").arg(fileName));
    case NoSuchSheet:
        throw ReadError(QStringLiteral("工作簿中没有名为“%1”的工作表：%2").arg(query.sheetName, fileName));
    case SheetFailed:
        throw ReadError(damaged(fileName, in.number<std::int32_t>()));
    case CellFailed: {
        const auto row = in.number<std::uint32_t>();
        const auto col = in.number<std::uint16_t>();
        throw ReadError(QStringLiteral("Excel 工作簿已损坏：第 %1 行第 %2 列的单元格无法读取（错误代码 %3）：%4")
                            .arg(row + 1)
                            .arg(col + 1)
                            .arg(in.number<std::int32_t>())
                            .arg(fileName));
    }
    default:
        throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(fileName));
    }

    sheet.sheetIndex = in.number<std::uint16_t>();
    const auto count = in.number<std::uint32_t>();
    const qint64 rangeRows = query.range.lastRow - query.range.firstRow + 1;
    const qint64 rangeCols = query.range.lastCol - query.range.firstCol + 1;
    if (count > rangeRows * rangeCols)
        throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(fileName));
    sheet.cells.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        XlsCell cell;
        cell.row = int(in.number<std::uint32_t>());
        cell.col = in.number<std::uint16_t>();
        const bool inOrder = sheet.cells.empty() || cell.row > sheet.cells.back().row
            || (cell.row == sheet.cells.back().row && cell.col > sheet.cells.back().col);
        if (cell.row >= rangeRows || cell.col >= rangeCols || !inOrder)
            throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(fileName));
        const auto kind = in.number<std::uint8_t>();
        switch (kind) {
        case Whole:
            cell.whole = in.number<std::int32_t>();
            break;
        case Number:
            cell.number = in.number<double>();
            break;
        case Text:
        case Date:
        case DateTime:
        case Time:
            cell.length = in.number<std::uint32_t>();
            cell.text = in.take(cell.length);
            break;
        default:
            throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(fileName));
        }
        cell.kind = Kind(kind);
        sheet.cells.push_back(cell);
    }
    if (!in.atEnd())
        throw ReadError(QStringLiteral("Excel 工作簿读取不完整：%1").arg(fileName));
    return sheet;
}

} // namespace

QString cellReaderPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&cellReaderPath), &info) != 0 && info.dli_fname != nullptr) {
        const QString beside = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/xls-cells");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(WORKBOOK_CELL_READER_DIR "/xls-cells");
}

SheetCells readSheetCells(const QString& fileName, const SheetQuery& query)
{
    const QString program = cellReaderPath();
    const CellRange& r = query.range;
    QProcess process;
    process.setProgram(program);
    process.setArguments({ fileName, query.sheetName, QString::number(r.firstRow), QString::number(r.firstCol),
        QString::number(r.lastRow), QString::number(r.lastCol) });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        throw ReadError(QStringLiteral("无法启动 Excel 读取程序 %1：%2").arg(program, process.errorString()));
    if (!process.waitForFinished(TimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw ReadError(QStringLiteral("读取 Excel 工作簿超时：%1").arg(fileName));
    }
    // A crash, or an exit its own crash handler chose, in the middle of a workbook.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw ReadError(QStringLiteral("Excel 工作簿已损坏，读取时出错：%1").arg(fileName));
    return decode(process.readAllStandardOutput(), fileName, query);
}

} // namespace workbook

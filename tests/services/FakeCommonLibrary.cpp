// A common library whose answers the test chooses: wrong counts, errors, odd dates and workbook
// results that the real library never gives. Loaded by its host name from a folder of its own.

#include "host/CodePage.h"
#include "host/voDovori.h"

#include "platform/ado/RowsetXml.h"

#include <QString>

#include <cmath>
#include <stdexcept>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

double g_databaseDate = NAN;
QByteArray g_lastCall;

QByteArray shown(const char* text)
{
    return text ? QByteArray(text).toHex() : QByteArray("null");
}

} // namespace

FAKE_EXPORT void FakeSetDatabaseDate(double value)
{
    g_databaseDate = value;
}

// The arguments of the last ReadExcelFile call: "query|file|option", texts in hex, "null" for none.
FAKE_EXPORT const char* FakeLastCall()
{
    return g_lastCall.constData();
}

// "多报": one entry, but reports three. "出错": raises an error half-way.
FAKE_EXPORT std::int32_t FillDictionaryToItems(const char* name, platform::TStringList* keys, platform::TStringList* names)
{
    const QString dictionary = FromCodePage(name);
    keys->Assign({QStringLiteral("7")});
    names->Assign({QStringLiteral("七")});
    if (dictionary == QStringLiteral("出错"))
        throw std::runtime_error("dictionary failed");
    return dictionary == QStringLiteral("多报") ? 3 : 1;
}

FAKE_EXPORT double GetDatabaseDate()
{
    return g_databaseDate;
}

// The file name's first digit is the result; result 1 and names containing "rows" come with a
// recordset, other results with an error text.
FAKE_EXPORT unsigned char ReadExcelFile(const char* query, const char* fileName, unsigned char option,
    ado::RecordsetPtr* recordset, QString* error)
{
    g_lastCall = shown(query) + '|' + shown(fileName) + '|' + QByteArray::number(option);
    const QString file = FromCodePage(fileName);
    const unsigned char result = file.isEmpty() ? 0 : static_cast<unsigned char>(file.at(0).digitValue());
    if (result == 1 || file.contains(QLatin1String("rows"))) {
        *recordset = ado::readRowsetXml(QStringLiteral(
            "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
            "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
            "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='A'><s:datatype dt:type='string' "
            "dt:maxLength='20'/></s:AttributeType></s:ElementType></s:Schema><rs:data><z:row A='x'/></rs:data></xml>"));
    }
    if (result != 1)
        *error = QStringLiteral("无法读取%1").arg(file);
    return result;
}

static_assert(std::is_same_v<decltype(&FillDictionaryToItems), FillDictionaryToItemsFunc>);
static_assert(std::is_same_v<decltype(&GetDatabaseDate), GetDatabaseDateFunc>);
static_assert(std::is_same_v<decltype(&ReadExcelFile), ReadExcelFileFunc>);

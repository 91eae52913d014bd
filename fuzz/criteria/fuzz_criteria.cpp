// Arbitrary text as a filter, a find criterion and a sort over a small recordset of every field
// kind. Unusable text must end in ado::Error; anything else escaping, or a crash, is a finding.

#include "platform/ado/Criteria.h"
#include "platform/ado/Recordset.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

ado::FieldDef field(const char* name, ado::DataTypeEnum type, int scale = 0)
{
    ado::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.numericScale = scale;
    return f;
}

// The setters below address fields by their position in this list, so a field added or moved here
// shifts those numbers.
ado::RowStorePtr makeStore()
{
    using namespace ado;
    auto s = std::make_shared<RowStore>(std::vector<FieldDef>{field("sn", adInteger), field("vc_isin", adVarWChar),
        field("en_cjje", adNumeric, 4), field("en_rate", adDouble), field("ok", adBoolean), field("d", adDBTimeStamp),
        field("dd", adDBDate), field("t", adDBTime), field("u", adUnsignedBigInt), field("b", adVarBinary),
        field("my name", adVarWChar)});
    // Codes differing in letter case, an embedded quote, an empty string, a null and wildcard
    // characters, each a separate case for the criteria to compare.
    const char16_t* codes[] = {u"IB010203", u"ib010204", u"O'NEIL", u"", nullptr, u"债券*%"};
    for (int i = 0; i < 6; ++i) {
        s->beginRow();
        s->setInteger(0, i - 2);
        if (codes[i])
            s->setString(1, codes[i]);
        // Row 3 gets only its number and an empty code; its other fields are left unset.
        if (i != 3) {
            s->setDecimal(2, Decimal(std::int64_t(i) * 123456789 - 5, 4));
            s->setDouble(3, i * 0.5 - 1);
            s->setBoolean(4, i % 2 == 0);
            // The cast must come first: 86400000 * 400 is already 34560000000, beyond a 32-bit
            // int.
            s->setDateTimeMs(5, std::int64_t(i - 3) * 86400000 * 400 + 1234000);
            s->setDateJulian(6, QDate(1899, 12, 30).toJulianDay() + i * 9000);
            s->setTimeMs(7, i * 3600000);
            // Counts down from the largest 64-bit value, so these numbers do not fit a signed
            // 64-bit integer.
            s->setUnsigned(8, ~std::uint64_t(0) - std::uint64_t(i));
            s->setBinary(9, QByteArray(i, 'x'));
            s->setString(10, u"a b");
        }
        s->endRow();
    }
    return s;
}

// Aborts instead of throwing, so the handlers for ado::Error cannot swallow a failed check.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Each position must lead to a row that leads back to it; a row listed twice would fail, having
// one position for two places.
void checkView(const ado::Recordset& rs)
{
    const int n = rs.recordCount();
    check(n >= 0 && n <= rs.rows().rowCount());
    for (int p = 1; p <= n; ++p)
        check(rs.positionOfRow(rs.rowAt(p)) == p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The rows are built once, but each input gets its own recordset, so no filter or sort carries
    // over.
    static const ado::RowStorePtr store = makeStore();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ado::RecordsetPtr rs = ado::Recordset::create(store);

    try {
        rs->setFilter(text);
        checkView(*rs);
        check(rs->recordCount() == 0 ? rs->bof() && rs->eof() : rs->absolutePosition() == 1);
    } catch (const ado::Error&) {
        // A refused filter must not linger as the filter text.
        check(rs->filter().isEmpty());
    }

    const ado::RecordsetPtr clone = rs->clone(ado::adLockReadOnly);
    // Gives -2 to 6, so a byte of 10 means -1; with six rows the skip can run past either end.
    const int skip = size > 0 ? int(data[0] % 9) - 2 : 0;
    const auto direction = size > 1 && (data[1] & 1) ? ado::adSearchBackward : ado::adSearchForward;
    try {
        clone->find(text, skip, direction);
        check(clone->bof() || clone->eof() || clone->currentRow() >= 0);
    } catch (const ado::Error&) {
    }

    try {
        // An accepted filter is still set here, so the sort then works on the filtered view.
        rs->setSort(text);
        checkView(*rs);
    } catch (const ado::Error&) {
    }

    try {
        ado::criteria::parseDate(text);
    } catch (const ado::Error&) {
    }
    // Stands outside any handler: even an ado::Error thrown here would end the run.
    ado::Decimal::parse(QStringView(text));
    return 0;
}

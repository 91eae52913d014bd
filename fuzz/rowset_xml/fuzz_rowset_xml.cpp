// Arbitrary bytes into the rowset reader: only ado::Error may come out, and a recordset that
// comes out is written and read back with the same fields and values.

#include "platform/ado/Decimal.h"
#include "platform/ado/Error.h"
#include "platform/ado/RowsetXml.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A row or field of -1 means that the mismatch belongs to no single row or field. Aborting is what
// makes the fuzzer record the input as a finding.
[[noreturn]] void mismatch(const char* what, int row, int col)
{
    std::fprintf(stderr, "round trip changed %s (row %d, field %d)\n", what, row, col);
    std::abort();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (a.typeId() == QMetaType::Double) {
        // Comparing the bytes tells 0.0 from -0.0, which == would treat as equal. NaN needs its
        // own test, since it never equals itself and its payload bits may differ.
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.typeId() == qMetaTypeId<ado::Decimal>() && !a.isNull()) {
        // Mantissa and scale are compared apart, so 1.5 (15, scale 1) and 1.50 (150, scale 2)
        // count as different.
        const auto x = a.value<ado::Decimal>();
        const auto y = b.value<ado::Decimal>();
        return x.mantissa() == y.mantissa() && x.scale() == y.scale();
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ado::RecordsetPtr first;
    try {
        first = ado::readRowsetXml(reinterpret_cast<const char*>(data), size);
    } catch (const ado::Error&) {
        return 0;
    }
    // This stands outside the try block on purpose: an ado::Error while reading back text the
    // writer produced escapes and ends the run as a finding.
    const ado::RecordsetPtr back = ado::readRowsetXml(ado::writeRowsetXml(*first));
    const ado::RowStore& a = first->rows();
    const ado::RowStore& b = back->rows();
    // Both counts must agree before the loops below, which take their bounds from the first store
    // and use them to index the second.
    if (a.fieldCount() != b.fieldCount())
        mismatch("the field count", -1, -1);
    if (a.rowCount() != b.rowCount())
        mismatch("the row count", -1, -1);
    for (int c = 0; c < a.fieldCount(); ++c) {
        const ado::FieldDef& x = a.field(c);
        const ado::FieldDef& y = b.field(c);
        if (x.name != y.name || ado::valueKind(x.type) != ado::valueKind(y.type) || x.numericScale != y.numericScale
            || x.hidden != y.hidden || x.nullable != y.nullable)
            mismatch("a field definition", -1, c);
        for (int r = 0; r < a.rowCount(); ++r) {
            if (!sameValue(a.value(r, c), b.value(r, c)))
                mismatch("a value", r, c);
        }
    }
    return 0;
}

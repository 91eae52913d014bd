// Arbitrary bytes into the .xlsx reader. A zip archive ("PK\3\4" first) is read as it is;
// anything else is the XML of the parts, separated by "\n--\n" (worksheet, shared strings,
// styles, workbook), packed here into a workbook with the usual relationships, so that the
// fuzzer works on the XML rather than on checksums. Only ReadError may come out, and the cells
// that come out are in the range, row by row, with their texts inside the sheet's data.

#include "installation/workbook/ReadError.h"
#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsxReader.h"

#include <QByteArray>
#include <QList>

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The target must match the workbook's entry name in packed(), or the reader cannot get from the
// package root to the sheet.
const char* const RootRelationships = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                      "</Relationships>";
// These targets are relative to the xl folder, so worksheets/sheet1.xml means the entry
// xl/worksheets/sheet1.xml. DefaultWorkbook refers to its sheet by the rId1 given here, so the two
// ids have to change together.
const char* const WorkbookRelationships = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                                          "Target=\"worksheets/sheet1.xml\"/>"
                                          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                                          "Target=\"sharedStrings.xml\"/>"
                                          "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                                          "Target=\"styles.xml\"/></Relationships>";
const char* const DefaultWorkbook = "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                                    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// Builds the archive wholly in memory: the fixed relationships go in first, then each XML part
// under the name at its position in the list, and the finished bytes are read back from the source
// that libzip wrote to.
QByteArray packed(const QList<QByteArray>& xml)
{
    const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archiveSource = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The opened archive takes over one reference to the source and zip_close releases it. This
    // extra reference keeps the source alive, so that the written bytes can still be read after
    // the close.
    zip_source_keep(archiveSource);
    zip_t* archive = zip_open_from_source(archiveSource, ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        broken("cannot make an archive");
    auto add = [archive](const char* name, const char* data, std::size_t size) {
        // The last argument 0 leaves the buffer with the caller, and libzip does not copy it. The
        // data is read during zip_close, so each buffer passed to add must stay valid and
        // unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data, size, 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        if (index < 0)
            broken("cannot add a part");
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    add("_rels/.rels", RootRelationships, std::string_view(RootRelationships).size());
    add("xl/_rels/workbook.xml.rels", WorkbookRelationships, std::string_view(WorkbookRelationships).size());
    // A missing shared strings or styles part is left out although the relationships still name
    // it, so the reader meets that case too. A missing workbook is replaced by the default,
    // because without one no sheet could be found: an input with no separator becomes a worksheet
    // plus DefaultWorkbook.
    for (qsizetype i = 0; i < 4; ++i) {
        if (i < xml.size())
            add(names[i], xml[i].constData(), std::size_t(xml[i].size()));
        else if (i == 3)
            add(names[i], DefaultWorkbook, std::string_view(DefaultWorkbook).size());
    }
    // The entries are written to the source here; until this call, the additions are just pending
    // changes.
    if (zip_close(archive) != 0)
        broken("cannot write the archive");
    QByteArray bytes;
    if (zip_source_open(archiveSource) == 0) {
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_source_read(archiveSource, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(n));
        zip_source_close(archiveSource);
    }
    // Gives back the reference taken by zip_source_keep.
    zip_source_free(archiveSource);
    zip_error_fini(&error);
    return bytes;
}

// At most four parts; the last one keeps any further separators.
QList<QByteArray> parts(const QByteArray& input)
{
    QList<QByteArray> found;
    qsizetype from = 0;
    // The search goes on behind the four bytes of the separator. For "A\n--\nB" the separator is
    // at 1 and from becomes 5, giving "A" and then, after the loop, "B". The loop stops at three
    // parts, which leaves the remainder as the fourth; empty input still gives one empty part.
    for (qsizetype at = input.indexOf("\n--\n"); at >= 0 && found.size() < 3; at = input.indexOf("\n--\n", from)) {
        found << input.mid(from, at - from);
        from = at + 4;
    }
    found << input.mid(from);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("PK\x03\x04") ? input : packed(parts(input));

    // IU is column 9 * 26 + 21 = 255, so its zero-based index is 254, the column bound checked
    // below. The query is fixed and parsed outside the try block, so a ReadError from it would end
    // the run.
    const workbook::SheetQuery query = workbook::parseSheetQuery(u"select * from [$A2:IU65535]");
    workbook::SheetCells sheet;
    try {
        sheet = workbook::readXlsxCells(bytes, QStringLiteral("fuzz.xlsx"), query);
    } catch (const workbook::ReadError&) {
        return 0;
    }
    // The cells' texts are plain pointers into sheet.data, so the sheet must stay alive and its
    // data unmodified while they are checked.
    const char* begin = sheet.data.constData();
    const char* end = begin + sheet.data.size();
    for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
        const workbook::XlsCell& c = sheet.cells[i];
        // The row bound is the last zero-based row of an .xlsx sheet (1048576 rows), which is
        // wider than the last row named in the query.
        if (c.row < 0 || c.col < 0 || c.row > 1048575 || c.col > 254)
            broken("a cell outside the range");
        if (i > 0) {
            const workbook::XlsCell& p = sheet.cells[i - 1];
            // Within a row the columns must strictly rise, so two cells at the same position also
            // fail.
            if (c.row < p.row || (c.row == p.row && c.col <= p.col))
                broken("cells out of order");
        }
        // This relies on Whole being the lowest and Error the highest of the kinds; a kind added
        // outside that span would be reported here.
        if (c.kind < workbook::xlscells::Whole || c.kind > workbook::xlscells::Error)
            broken("a cell of no kind");
        // Number and Whole cells are exempt, as their text pointer is not checked. For the other
        // kinds a null text is accepted with length 0, and a text may end exactly at the end of
        // the data.
        if (c.kind != workbook::xlscells::Number && c.kind != workbook::xlscells::Whole
            && (c.text == nullptr ? c.length != 0 : (c.text < begin || c.text + c.length > end)))
            broken("a text outside the sheet's data");
    }
    return 0;
}

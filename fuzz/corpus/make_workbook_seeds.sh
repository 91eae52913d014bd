#!/bin/sh
# Makes the seeds of fuzz_xlsx, fuzz_dbf and fuzz_sheet_query: the .xlsx fixtures of the tests as
# they are and split into the parts fuzz_xlsx packs itself, small dBASE III tables behind their
# .cpg texts, and queries. Run again only to change them.
set -eu
cd "$(dirname "$0")"
cp ../../tests/fixtures/workbooks/*.xlsx xlsx/
/usr/bin/python3 - <<'PY'
import struct
import zipfile

fixtures = "../../tests/fixtures/workbooks/"
for name in ["openpyxl_trades", "libreoffice_formulas", "libreoffice_rich", "openpyxl_1904"]:
    z = zipfile.ZipFile(fixtures + name + ".xlsx")
    names = z.namelist()
    get = lambda n: z.read(n) if n in names else b""
    parts = [get("xl/worksheets/sheet1.xml"), get("xl/sharedStrings.xml"), get("xl/styles.xml"), get("xl/workbook.xml")]
    open("xlsx/" + name + ".parts", "wb").write(b"\n--\n".join(parts))
open("xlsx/inline.parts", "wb").write(
    b'<worksheet><sheetData><row r="2"><c r="A2" t="inlineStr"><is><r><t>a&amp;b_x000D_</t></r><rPh><t>x</t></rPh></is></c>'
    b'<c t="d"><v>2024-03-20T09:30:00</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c s="1"><v>45371.5</v></c></row>'
    b'<row><c><![CDATA[1]]></c></row></sheetData></worksheet>\n--\n<sst/>\n--\n'
    b'<styleSheet><numFmts><numFmt numFmtId="164" formatCode="[h]:mm:ss;@"/></numFmts>'
    b'<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>\n--\n'
    b'<workbook xmlns:r="x"><workbookPr date1904="1"/><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')


def dbf(fields, records):
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(f[2] for f in fields)
    out = bytearray(struct.pack("<BBBBIHH20x", 3, 124, 3, 20, len(records), header_length, record_length))
    out[29] = 0x4D  # the language driver of GBK
    for name, kind, width, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), width, decimals)
    out += b"\r"
    for deleted, values in records:
        out += b"*" if deleted else b" "
        for (name, kind, width, decimals), v in zip(fields, values):
            out += (v.ljust(width) if kind in "CDL" else v.rjust(width))[:width]
    out += b"\x1a"
    return bytes(out)


def seed(name, cpg, table):
    open("dbf/" + name, "wb").write(bytes([len(cpg)]) + cpg + table)


fields = [("RQ", "D", 8, 0), ("CJBM", "C", 20, 0), ("TZLX", "N", 2, 0), ("JE", "N", 15, 2), ("BZ", "L", 1, 0)]
records = [(False, [b"20240320", b"IMP-1", b"5", b"1234.50", b"T"]), (True, [b"20240320", b"DEL", b"0", b"1", b"F"]),
           (False, [b"", b"\xd6\xd0\xce\xc4", b"", b"", b"?"])]
seed("gb18030.bin", b"GB18030", dbf(fields, records))
seed("no_cpg.bin", b"", dbf(fields, records))
seed("tscii.bin", b"TSCII", dbf([("NAME", "C", 10, 0)], [(False, [b"\x82\x82\xff\x87"])]))
seed("windows.bin", b"1252", dbf([("NAME", "C", 10, 0)], [(False, [b"Cr\xe9dit"])]))

queries = ["select * from [$A2:IU65535]", "SELECT * FROM [Sheet1$]", "select * from ['My ''sheet''$'A1:B9];",
           "select * from ['x'$C3]", "select * from [$B9:A1]", "select a from [$A1]", "select * from [$XFD1048576]", ""]
for i, q in enumerate(queries):
    open("sheet_query/query%d.txt" % i, "w").write(q)
PY

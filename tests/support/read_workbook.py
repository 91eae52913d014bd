"""Reads the first sheet of an .xls (xlrd) or .xlsx (openpyxl) workbook and prints it as JSON:
{"rows": [[[kind, value, format], ...], ...], "widths": [...]} with kind "s" text, "n" number,
"d" date (value in ISO form), "e" empty. Used by the tests as a reader independent of ours."""
import json
import sys


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        out = []
        for cell in row:
            value = cell.value
            if value is None:
                out.append(["e", "", cell.number_format])
            elif cell.is_date:
                out.append(["d", value.isoformat(" "), cell.number_format])
            elif isinstance(value, (int, float)):
                out.append(["n", float(value), cell.number_format])
            else:
                out.append(["s", str(value), cell.number_format])
        rows.append(out)
    widths = []
    for index in range(1, sheet.max_column + 1):
        letter = openpyxl.utils.get_column_letter(index)
        widths.append(sheet.column_dimensions[letter].width)
    return {"rows": rows, "widths": widths, "title": sheet.title}


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        out = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                out.append(["e", "", fmt])
            elif cell.ctype == xlrd.XL_CELL_DATE:
                value = xlrd.xldate_as_datetime(cell.value, book.datemode)
                out.append(["d", value.isoformat(" "), fmt])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                out.append(["n", float(cell.value), fmt])
            else:
                out.append(["s", cell.value, fmt])
        rows.append(out)
    widths = [sheet.colinfo_map[c].width / 256.0 if c in sheet.colinfo_map else None for c in range(sheet.ncols)]
    return {"rows": rows, "widths": widths, "title": sheet.name}


path = sys.argv[1]
result = read_xlsx(path) if path.lower().endswith(".xlsx") else read_xls(path)
json.dump(result, sys.stdout, ensure_ascii=False)

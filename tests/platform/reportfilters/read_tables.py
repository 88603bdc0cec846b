#!/usr/bin/python3
"""Prints the cells of a written table file as JSON: a list of tables, each
a list of rows, each a list of cell texts with trailing empty cells left
off. Used by the report filter tests to read files back with tools of
their own. Usage: read_tables.py FORMAT FILE."""
import json
import sys


def trim(row):
    row = ["" if v is None else str(v) for v in row]
    while row and row[-1] == "":
        row.pop()
    return row


def read_xlsx(path):
    import openpyxl
    sheet = openpyxl.load_workbook(path).active
    return [[trim(r) for r in sheet.iter_rows(values_only=True)]]


def read_biff(path):
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    return [[trim(sheet.row_values(r)) for r in range(sheet.nrows)]]


def odf_rows(table):
    from odf import teletype
    from odf.table import TableCell, TableRow
    rows = []
    for row in table.getElementsByType(TableRow):
        cells = []
        for cell in row.getElementsByType(TableCell):
            repeat = int(cell.getAttribute("numbercolumnsrepeated") or 1)
            cells.extend([teletype.extractText(cell)] * repeat)
        rows.append(trim(cells))
    return rows


def read_odf(path):
    from odf.opendocument import load
    from odf.table import Table
    return [odf_rows(t) for t in load(path).getElementsByType(Table)]


def read_docx(path):
    import docx
    return [[trim(c.text for c in row.cells) for row in t.rows] for t in docx.Document(path).tables]


def read_dbf(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp1251", char_decode_errors="strict")
    rows = [trim((v or "").rstrip() for v in rec.values()) for rec in table]
    return {"fields": table.field_names, "tables": [rows]}


def read_xml(path):
    import xml.etree.ElementTree as ET
    ns = "{urn:schemas-microsoft-com:office:spreadsheet}"
    rows = []
    for row in ET.parse(path).getroot().iter(ns + "Row"):
        cells = []
        for cell in row.findall(ns + "Cell"):
            index = cell.get(ns + "Index")
            if index is not None:
                cells.extend([""] * (int(index) - 1 - len(cells)))
            data = cell.find(ns + "Data")
            cells.append("" if data is None or data.text is None else data.text)
        rows.append(trim(cells))
    return [rows]


READERS = {"xlsx": read_xlsx, "biff": read_biff, "ods": read_odf, "odt": read_odf,
           "odf": read_odf, "docx": read_docx, "dbf": read_dbf, "xml": read_xml}

if __name__ == "__main__":
    result = READERS[sys.argv[1]](sys.argv[2])
    if not isinstance(result, dict):
        result = {"tables": result}
    sys.stdout.write(json.dumps(result, ensure_ascii=False))

# Prints what openpyxl reads from a filled workbook as JSON: per sheet its
# cells (formulas as their text), merged ranges, conditional format and
# validation ranges. Date cells stay the serial numbers stored.
import json
import re
import sys

import openpyxl
import openpyxl.worksheet._reader

openpyxl.worksheet._reader.from_excel = lambda value, *args, **kwargs: value

# A file object: openpyxl judges file names by their extension (".xls").
book = openpyxl.load_workbook(open(sys.argv[1], "rb"))
sheets = []
for sheet in book.worksheets:
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            value = cell.value
            if isinstance(value, str):
                value = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)
            cells[cell.coordinate] = value
    sheets.append({
        "name": sheet.title,
        "cells": cells,
        "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
        "cf": sorted(str(r.sqref) for r in sheet.conditional_formatting),
        "dv": sorted(str(v.sqref) for v in sheet.data_validations.dataValidation),
        "max_row": sheet.max_row,
    })
print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))

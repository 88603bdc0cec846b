# Prints what openpyxl reads from an .xlsx file as JSON: the cells (value,
# number format, bold, font, shrink), the frozen pane and the column widths.
import json
import sys

import openpyxl
import openpyxl.worksheet._reader

# Numbers in date and time formats stay the serial numbers stored (openpyxl
# would make date-times of them, to the millisecond, and refuse those
# outside its calendar).
openpyxl.worksheet._reader.from_excel = lambda value, *args, **kwargs: value

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = []
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None and cell.number_format == "General" and not cell.font.b:
            continue
        value = cell.value
        cells.append({
            "row": cell.row, "col": cell.column, "value": value,
            "type": "n" if isinstance(value, (int, float)) else ("s" if isinstance(value, str) else "e"),
            "format": cell.number_format, "bold": bool(cell.font.b), "font": cell.font.name,
            "size": float(cell.font.sz or 0), "shrink": bool(cell.alignment.shrink_to_fit),
        })
widths = {}
for key, dim in sheet.column_dimensions.items():
    if dim.width:
        widths[str(openpyxl.utils.column_index_from_string(key))] = dim.width
print(json.dumps({"cells": cells, "freeze": sheet.freeze_panes or "", "widths": widths,
                  "rows": sheet.max_row, "cols": sheet.max_column}, ensure_ascii=False))

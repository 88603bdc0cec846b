# Prints what xlrd reads from an .xls file as JSON, in the shape of
# read_xlsx.py: the cells with their formats and fonts, the frozen pane
# (as the first scrolling cell) and the column widths in characters.
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
cells = []
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        xf = book.xf_list[cell.xf_index]
        font = book.font_list[xf.font_index]
        fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else "?"
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        kind = {xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_DATE: "n", xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_BLANK: "e"}.get(cell.ctype, "?")
        value = cell.value if kind != "e" else None
        cells.append({
            "row": r + 1, "col": c + 1, "value": value, "type": kind, "format": fmt,
            "bold": bool(font.bold), "font": font.name, "size": font.height / 20.0,
            "shrink": bool(xf.alignment.shrink_to_fit),
        })
freeze = ""
if sheet.panes_are_frozen:
    col = sheet.vert_split_pos
    name = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        name = chr(65 + rest) + name
    freeze = name + str(sheet.horz_split_pos + 1)
widths = {str(c + 1): info.width / 256.0 for c, info in sheet.colinfo_map.items()}
print(json.dumps({"cells": cells, "freeze": freeze, "widths": widths,
                  "rows": sheet.nrows, "cols": sheet.ncols}, ensure_ascii=False))

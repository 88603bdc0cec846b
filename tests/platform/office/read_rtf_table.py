# Reads the tables of an RTF file as unrtf --html renders them and prints
# them as JSON: a list of tables, each a list of rows of cell texts.
# unrtf opens a cell only when a word of plain text starts, so escaped
# characters and empty cells may land before their <td>/<tr>; a row is
# therefore everything up to its "</tr>", and a cell everything up to its
# "</td>", tags stripped.
import html
import json
import re
import subprocess
import sys

out = subprocess.run(["unrtf", "--html", sys.argv[1]], check=True, capture_output=True, text=True).stdout
body = out.split("<body>", 1)[1]
tables = []
for chunk in body.split("<table")[1:]:
    chunk = chunk.split("</table>", 1)[0]
    chunk = chunk.split(">", 1)[1]  # the rest of the <table ...> tag
    rows = []
    for row in chunk.split("</tr>")[:-1]:
        cells = [html.unescape(re.sub(r"<[^>]*>", "", piece)).strip() for piece in row.split("</td>")[:-1]]
        rows.append(cells)
    tables.append(rows)
print(json.dumps(tables, ensure_ascii=False))

# Prints a dBase table as JSON through the dbfread package (an independent
# reader): version byte, language driver, fields and records. Dates print
# as ISO text, binary memo bytes as hex; the code page is dbfread's own
# choice from the language driver byte.
import json
import sys

import dbfread


def value(v):
    if isinstance(v, bytes):
        return "hex:" + v.hex()
    if hasattr(v, "isoformat"):
        return v.isoformat()
    return v


table = dbfread.DBF(sys.argv[1], char_decode_errors="strict", load=True)
with open(sys.argv[1], "rb") as f:
    head = f.read(32)
print(json.dumps({
    "version": head[0],
    "driver": head[29],
    "encoding": table.encoding,
    "fields": [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
    "records": [[value(r[f.name]) for f in table.fields] for r in table.records],
}, ensure_ascii=False))

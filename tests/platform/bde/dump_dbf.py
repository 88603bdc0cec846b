# Prints a dBase or FoxPro table as JSON through dbfread (an independent
# reader, memo files ".dbt" and ".fpt" included): version byte, fields and
# records; dates as ISO text.
import json
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], encoding="cp866", char_decode_errors="strict", load=True)
with open(sys.argv[1], "rb") as f:
    version = f.read(1)[0]
print(json.dumps({
    "version": version,
    "fields": [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
    "records": [[v.isoformat() if hasattr(v, "isoformat") else v for v in r.values()] for r in table.records],
}, ensure_ascii=False))

# Prints a text table as JSON: the schema's fields (name, type, width,
# decimals) read as an INI file, and the records read with python's csv
# module using the schema's code page, delimiter and separator.
import configparser
import csv
import json
import re
import sys

with open(sys.argv[2], "rb") as f:
    raw = f.read()
code_page = re.search(rb"CODEPAGE=(\d+)", raw).group(1).decode()
encoding = "utf-8" if code_page == "65001" else "cp" + code_page
schema = configparser.ConfigParser(interpolation=None)
schema.optionxform = str
schema.read_string(raw.decode(encoding))
section = schema[schema.sections()[0]]
fields = []
n = 1
while "FIELD%d" % n in section:
    fields.append(section["FIELD%d" % n].split(","))
    n += 1
with open(sys.argv[1], encoding=encoding, newline="") as f:
    rows = list(csv.reader(f, delimiter=section["SEPARATOR"], quotechar=section["DELIMITER"]))
print(json.dumps({"table": schema.sections()[0], "filetype": section["FILETYPE"], "fields": fields,
                  "records": rows}, ensure_ascii=False))

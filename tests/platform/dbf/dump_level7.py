# Prints a level-7 dBase table as JSON, read from the public level-7
# layout: a 68-byte header (language driver byte at 29, its name at 32),
# 48-byte field descriptors (31-byte name, type, length, decimals) ended by
# 0x0D, records behind a deletion byte; "I" big-endian with the sign bit
# flipped, "O" and "@" big-endian doubles whose sign bit is flipped for
# positive values and all bits for negative ones ("@": milliseconds from
# the start of Julian day 0); memos in ".dbt" blocks with an 8-byte header
# (FF FF 08 00, then the length of the text after it). Deleted records
# are left out.
import datetime
import json
import os
import struct
import sys

CODE_PAGES = {0x26: "cp866", 0x65: "cp866", 0xC9: "cp1251", 0x03: "cp1252", 0x01: "cp437"}


def double(raw):
    if raw == b"\0" * 8:
        return None
    bits = struct.unpack(">Q", raw)[0]
    bits = bits ^ (1 << 63) if bits & (1 << 63) else ~bits & ((1 << 64) - 1)
    return struct.unpack(">d", struct.pack(">Q", bits))[0]


def main(path):
    data = open(path, "rb").read()
    version, count, header_length, record_length = data[0], *struct.unpack("<IHH", data[4:12])
    driver = data[29]
    encoding = CODE_PAGES.get(driver, "cp1251")
    fields = []
    at = 68
    while data[at] != 0x0D:
        d = data[at:at + 48]
        name = d[:32].split(b"\0")[0].decode(encoding)
        fields.append((name, chr(d[32]), d[33], d[34]))
        at += 48
    memo = None
    memo_path = os.path.splitext(path)[0] + ".dbt"
    if version & 0x80:
        memo = open(memo_path, "rb").read()
        block_size = struct.unpack("<H", memo[20:22])[0] or 512
    records = []
    for i in range(count):
        raw = data[header_length + i * record_length:header_length + (i + 1) * record_length]
        if raw[0:1] == b"*":
            continue
        row = []
        pos = 1
        for name, kind, length, decimals in fields:
            v = raw[pos:pos + length]
            pos += length
            if kind == "C":
                s = v.decode(encoding).rstrip(" ")
                row.append(s if s else None)
            elif kind == "I":
                stored = struct.unpack(">I", v)[0]
                row.append(None if stored == 0 else struct.unpack(">i", struct.pack(">I", stored ^ 0x80000000))[0])
            elif kind == "O":
                row.append(double(v))
            elif kind == "@":
                ms = double(v)
                if ms is None:
                    row.append(None)
                else:
                    day, rest = divmod(int(round(ms)), 86400000)
                    stamp = datetime.datetime.fromordinal(day - 1721425) + datetime.timedelta(milliseconds=rest)
                    row.append(stamp.isoformat())
            elif kind == "D":
                s = v.decode("ascii").strip()
                row.append(datetime.date(int(s[:4]), int(s[4:6]), int(s[6:])).isoformat() if s else None)
            elif kind == "L":
                row.append({b"T": True, b"F": False}.get(v))
            elif kind == "N":
                s = v.decode("ascii").strip()
                row.append(None if not s else float(s) if decimals else int(s))
            elif kind == "M":
                s = v.decode("ascii").strip()
                if not s:
                    row.append(None)
                else:
                    start = int(s) * block_size
                    assert memo[start:start + 4] == b"\xff\xff\x08\x00"
                    length = struct.unpack("<I", memo[start + 4:start + 8])[0]
                    row.append(memo[start + 8:start + 8 + length].decode(encoding))
            else:
                row.append("?" + kind)
        records.append(row)
    print(json.dumps({
        "version": version,
        "driver": driver,
        "driver_name": data[32:64].split(b"\0")[0].decode("ascii"),
        "fields": fields,
        "records": records,
    }, ensure_ascii=False))


main(sys.argv[1])

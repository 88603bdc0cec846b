# Reads a mail message with python's email module and prints what the
# tests compare as JSON: decoded headers, the header names, the longest
# line of the whole message, defects, and every leaf part with its decoded bytes.
import base64
import email
import json
import sys
from email import policy

raw = open(sys.argv[1], 'rb').read()
msg = email.message_from_bytes(raw, policy=policy.default)
head = raw.split(b'\r\n\r\n', 1)[0]


def header(name):
    value = msg[name]
    return None if value is None else str(value)


def addresses(name):
    value = msg[name]
    if value is None:
        return []
    return [[a.display_name, a.addr_spec] for a in value.addresses]


defects = [type(d).__name__ for d in msg.defects]
for name, value in msg.items():
    defects += [type(d).__name__ for d in getattr(value, 'defects', [])]
parts = []
for part in msg.walk():
    if part.is_multipart():
        continue
    defects += [type(d).__name__ for d in part.defects]
    parts.append({
        'type': part.get_content_type(),
        'charset': part.get_content_charset(),
        'filename': part.get_filename(),
        'data': base64.b64encode(part.get_payload(decode=True) or b'').decode(),
    })
print(json.dumps({
    'names': list(msg.keys()),
    'from': addresses('From'),
    'reply_to': addresses('Reply-To'),
    'to': addresses('To'),
    'subject': header('Subject'),
    'content_type': msg.get_content_type(),
    'charset': msg.get_content_charset(),
    'max_line': max(len(line) for line in raw.split(b'\r\n')),
    'bare_line_feed': b'\n' in head.replace(b'\r\n', b''),
    'defects': defects,
    'parts': parts,
}))

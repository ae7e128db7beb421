#!/usr/bin/python3
"""Python's email package as the reference reader of a mail: prints the
fields the simulated servers record and every leaf part, bytes as hex, in
the same form as the C++ test prints its own parse."""
import email
import email.header
import email.policy
import email.utils
import sys


def decoded_header(raw):
    if raw is None:
        return None
    # Encoded words decoded to their bytes, the charset kept apart.
    out = b''
    for part, charset in email.header.decode_header(raw):
        out += part if isinstance(part, bytes) else part.encode('latin-1')
    return out


def main(path):
    msg = email.message_from_bytes(open(path, 'rb').read(), policy=email.policy.compat32)
    for name in ('Subject', 'From', 'To'):
        v = decoded_header(msg.get(name))
        print('FIELD', name, '-' if v is None else v.hex())
    for i, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
        main_type = part.get_content_maintype()
        name = part.get_param('name') or part.get_param('filename', header='content-disposition') or ''
        if isinstance(name, tuple):
            # An RFC 2231 value (charset'language'percent-encoded): the
            # text in the system's own code, GBK.
            name = email.utils.collapse_rfc2231_value(name).encode('gbk', 'replace')
        else:
            name = decoded_header(name) if name else b''
        payload = part.get_payload(decode=True) or b''
        print('LEAF', i, main_type, name.hex() or '-', payload.hex() or '-')


main(sys.argv[1])

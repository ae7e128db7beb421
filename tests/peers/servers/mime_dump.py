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


def words_as_gbk(raw):
    # Each encoded word's text in its own charset, as GBK.
    out = ''
    for part, charset in email.header.decode_header(raw):
        if isinstance(part, bytes):
            part = part.decode(charset or 'latin-1', 'replace')
        out += part
    return out


def name_of(part, current):
    """The part's Content-Type name, else its Content-Disposition filename,
    in the system's own code, GBK (a character GBK lacks as '?')."""
    for param, header in (('name', 'content-type'), ('filename', 'content-disposition')):
        raw = part.get_param(param, header=header)
        if not raw:
            continue
        if isinstance(raw, tuple):
            # An RFC 2231 value (charset'language'percent-encoded).
            return email.utils.collapse_rfc2231_value(raw).encode('gbk', 'replace')
        # A plain value as the current policy reads it: quoted-pairs,
        # folding and encoded words (each in its charset) undone; the old
        # one's value with its words decoded where the current one finds
        # none (an unquoted encoded word).
        value = current.get_param(param, header=header)
        if not isinstance(value, str):
            value = words_as_gbk(raw)
        return value.encode('gbk', 'replace')
    return b''


def main(path):
    data = open(path, 'rb').read()
    msg = email.message_from_bytes(data, policy=email.policy.compat32)
    current = email.message_from_bytes(data, policy=email.policy.default)
    for name in ('Subject', 'From', 'To'):
        v = decoded_header(msg.get(name))
        print('FIELD', name, '-' if v is None else v.hex())
    leaves = zip((p for p in msg.walk() if not p.is_multipart()), (p for p in current.walk() if not p.is_multipart()))
    for i, (part, same) in enumerate(leaves):
        main_type = part.get_content_maintype()
        name = name_of(part, same)
        payload = part.get_payload(decode=True) or b''
        print('LEAF', i, main_type, name.hex() or '-', payload.hex() or '-')


main(sys.argv[1])

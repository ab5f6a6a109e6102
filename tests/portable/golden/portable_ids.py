#!/usr/bin/env python3
"""Derives portable source ids and relative path keys from first principles (hashlib only), so that the
C++ derivation is checked against an implementation that shares none of its code. Prints one line per
case: the relative path, the source id, the relative path key. The test holds these lines."""
import hashlib
import struct
import uuid

LABEL = b"vantarel.portable-source.v1:"
WORKSPACE_ID = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61"


def name_bytes(components):
    out = LABEL + b"\0"
    for name in components:
        folded = name.lower().encode("utf-8")
        out += struct.pack(">I", len(folded)) + folded
    return out


def uuid5(namespace, data):
    digest = bytearray(hashlib.sha1(uuid.UUID(namespace).bytes + data).digest()[:16])
    digest[6] = (digest[6] & 0x0F) | 0x50
    digest[8] = (digest[8] & 0x3F) | 0x80
    return str(uuid.UUID(bytes=bytes(digest)))


CASES = [[], ["Photos"], ["photos"], ["Photos", "Summer 2025", "beach.JPG"], ["Ärger", "ΣΟΦΊΑ"], ["İstanbul"]]

for components in CASES:
    data = name_bytes(components)
    print("/".join(components), uuid5(WORKSPACE_ID, data), hashlib.sha256(data).hexdigest())

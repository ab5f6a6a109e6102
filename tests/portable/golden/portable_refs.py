#!/usr/bin/env python3
"""Derives the device and session references, automatic placement ids, avatar colours and host
fingerprints from first principles (hashlib only), so that the C++ derivations are checked against an
implementation that shares none of their code. Prints one line per case; the test holds these lines."""
import hashlib
import uuid

WORKSPACE_ID = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61"
DEVICES = ["0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10", "d2a4f7c1-5e3b-4a9d-8c6f-1b2e3d4c5a6f"]
WORLD_ID = "3e9a1c52-7b4d-4f80-9a1e-5c6d7e8f9a0b"
COLOURS = ["#2563EB", "#7C3AED", "#DB2777", "#DC2626", "#EA580C", "#0F766E", "#15803D", "#4F46E5"]


def uuid5(namespace, data):
    digest = bytearray(hashlib.sha1(uuid.UUID(namespace).bytes + data).digest()[:16])
    digest[6] = (digest[6] & 0x0F) | 0x50
    digest[8] = (digest[8] & 0x3F) | 0x80
    return str(uuid.UUID(bytes=bytes(digest)))


for device in DEVICES:
    ref = hashlib.sha256(b"vantarel.device-ref.v1\0" + (WORKSPACE_ID + device).encode()).hexdigest()
    print("device-ref", device, ref)
    ref = hashlib.sha256(b"vantarel.session-ref.v1\0" + (WORKSPACE_ID + device + WORLD_ID).encode()).hexdigest()
    print("session-ref", device, ref)
    print("avatar", device, COLOURS[hashlib.sha256(device.encode()).digest()[0] % 8])

for source_id in ["8d3c9a0e-2b1f-5c4d-9e8a-7f6b5c4d3e2a", "not checked"]:
    print("placement", source_id, uuid5(WORKSPACE_ID, b"vantarel.automatic-placement.v1\0" + source_id.encode()))

for computer, host in [(None, "desk"), ("OFFICE-PC", "desk"), (None, None), ("R\u00e9ception", None)]:
    data = b"linuxos\0x86_64"
    if computer is not None:
        data += b"\0" + computer.encode()
    if host is not None:
        data += b"\0" + host.encode()
    print("fingerprint", computer or "-", host or "-", "sha256:" + hashlib.sha256(data).hexdigest())

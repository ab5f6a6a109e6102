#!/usr/bin/env python3
"""The golden change envelope of the publication tests, written as canonical JSON (RFC 8785) from first
principles (json escaping and hashlib only), so that the C++ digest is checked against code it shares
nothing with. Numbers follow RFC 8785 exactly: the nearest double in ECMAScript form, so 2^63 - 1 is
written 9223372036854776000. Prints the canonical text and its SHA-256; the test holds both."""
import hashlib
import json


def number(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    # RFC 8785 writes every number as the IEEE double nearest to it, integers included.
    value = float(value)
    if value == 0:
        return "0"
    # ECMAScript Number::toString on the shortest round-trip digits.
    digits, exponent = repr(abs(value)).lower(), 0
    if "e" in digits:
        digits, exp_text = digits.split("e")
        exponent = int(exp_text)
    if "." in digits:
        whole, fraction = digits.split(".")
    else:
        whole, fraction = digits, ""
    fraction = fraction.rstrip("0")
    significant = (whole + fraction).lstrip("0")
    point = len(whole) + exponent - (len(whole + fraction) - len((whole + fraction).lstrip("0")))
    k, n = len(significant), point
    sign = "-" if value < 0 else ""
    if k <= n <= 21:
        return sign + significant + "0" * (n - k)
    if 0 < n <= 21:
        return sign + significant[:n] + "." + significant[n:]
    if -6 < n <= 0:
        return sign + "0." + "0" * (-n) + significant
    e = n - 1
    mantissa = significant[0] + ("." + significant[1:] if k > 1 else "")
    return sign + mantissa + "e" + ("+" if e >= 0 else "-") + str(abs(e))


def canonical(value):
    if value is None:
        return "null"
    if isinstance(value, (bool, int, float)):
        return number(value)
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, list):
        return "[" + ",".join(canonical(v) for v in value) + "]"
    keys = sorted(value, key=lambda k: k.encode("utf-16-be"))
    return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + canonical(value[k]) for k in keys) + "}"


DEVICE = "0f0e0d0c-0b0a-4908-8706-050403020100"
envelope = {
    "format": "vantarel.workspace-change",
    "schemaVersion": 1,
    "protocolVersion": 1,
    "workspaceId": "a1b2c3d4-e5f6-4789-8abc-def012345678",
    "operationId": "00112233-4455-4677-8899-aabbccddeeff",
    "deviceId": DEVICE,
    "sequence": 7,
    "lamportClock": 9223372036854775807,
    "vectorClock": {DEVICE: 7, "ffffffff-ffff-4fff-8fff-ffffffffffff": 3},
    "createdAt": "2026-12-16T15:10:24.125Z",
    "mutations": [
        {"kind": "upsert", "entityKind": "light", "entityId": "L-1",
         "payload": {"id": "L-1", "max": 9223372036854775807, "negative_zero": -0.0, "tenth": 0.1,
                     "large": 1e21, "whole": 5.0, "text": "Gr\u00fc\u00dfe \"quoted\"\n"}},
        {"kind": "tombstone", "entityKind": "box", "entityId": "B-1"},
    ],
    "integritySha256": "",
}
text = canonical(envelope)
print(text)
print(hashlib.sha256(text.encode("utf-8")).hexdigest())

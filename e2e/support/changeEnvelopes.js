// Change envelopes another device would write, for tests that play that device.
import { createHash } from "node:crypto";

// Canonical JSON: members by name, no white space, as the integrity digest is taken over.
function canonical(value) {
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (value && typeof value === "object")
    return `{${Object.keys(value)
      .sort()
      .map((key) => `${JSON.stringify(key)}:${canonical(value[key])}`)
      .join(",")}}`;
  return JSON.stringify(value);
}

/** The envelope with its integrity digest: the SHA-256 of its canonical form with the digest empty. */
export function sealEnvelope(envelope) {
  const open = { ...envelope, integritySha256: "" };
  return {
    ...open,
    integritySha256: createHash("sha256").update(canonical(open)).digest("hex"),
  };
}

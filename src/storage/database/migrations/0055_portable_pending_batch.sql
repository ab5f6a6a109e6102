-- A publication stores the envelopes of a batch as pending together, one row each, so that a batch
-- takes one commit to reserve and one to retire: the one-row rule gives way to one row a sequence.
CREATE TABLE portable_pending_publication_batch (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id > 0),
    sequence INTEGER NOT NULL UNIQUE CHECK (sequence > 0),
    operation_id TEXT NOT NULL UNIQUE CHECK (length(operation_id) = 36),
    envelope_json TEXT NOT NULL,
    envelope_hash BLOB NOT NULL CHECK (length(envelope_hash) = 32),
    outbox_generations_json TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
INSERT INTO portable_pending_publication_batch
    SELECT id, sequence, operation_id, envelope_json, envelope_hash, outbox_generations_json, created_at
    FROM portable_pending_publication;
DROP TABLE portable_pending_publication;
ALTER TABLE portable_pending_publication_batch RENAME TO portable_pending_publication;

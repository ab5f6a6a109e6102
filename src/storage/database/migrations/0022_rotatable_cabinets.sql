-- Cabinets turn in quarter turns.
ALTER TABLE cabinets ADD COLUMN rotation_quarter_turns INTEGER NOT NULL DEFAULT 0
    CHECK (rotation_quarter_turns BETWEEN 0 AND 3);

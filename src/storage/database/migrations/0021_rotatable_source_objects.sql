-- Boxes turn in quarter turns; a mounted source remembers its box's turn.
ALTER TABLE boxes ADD COLUMN rotation_quarter_turns INTEGER NOT NULL DEFAULT 0
    CHECK (rotation_quarter_turns BETWEEN 0 AND 3);
ALTER TABLE source_wall_posters ADD COLUMN source_rotation_quarter_turns INTEGER NOT NULL DEFAULT 0
    CHECK (source_rotation_quarter_turns BETWEEN 0 AND 3);

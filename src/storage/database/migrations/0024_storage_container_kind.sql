-- A storage container is a cabinet or an organiser box.
ALTER TABLE cabinets ADD COLUMN kind TEXT NOT NULL DEFAULT 'cabinet' CHECK (kind IN ('box', 'cabinet'));

-- A mounted document remembers how far it was scrolled.
ALTER TABLE source_wall_posters ADD COLUMN document_scroll_ratio REAL NOT NULL DEFAULT 0.0
    CHECK (document_scroll_ratio BETWEEN 0.0 AND 1.0);

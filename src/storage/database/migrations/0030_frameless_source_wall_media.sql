-- Documents, images and videos mounted on walls look best without a frame and uncropped.
UPDATE source_wall_posters
SET frame = 'none',
    image_fit = 'contain',
    revision = revision + 1,
    updated_at = CAST(strftime('%s', 'now') AS INTEGER) * 1000
WHERE folder_source_id IN (
    SELECT id FROM folder_sources
    WHERE source_kind = 'file'
      AND (lower(display_name) LIKE '%.svg' OR lower(display_name) LIKE '%.md'
        OR lower(display_name) LIKE '%.markdown' OR lower(display_name) LIKE '%.mdown'
        OR lower(display_name) LIKE '%.txt' OR lower(display_name) LIKE '%.text'
        OR lower(display_name) LIKE '%.csv' OR lower(display_name) LIKE '%.json'
        OR lower(display_name) LIKE '%.jsonc' OR lower(display_name) LIKE '%.yaml'
        OR lower(display_name) LIKE '%.yml' OR lower(display_name) LIKE '%.toml'
        OR lower(display_name) LIKE '%.ini' OR lower(display_name) LIKE '%.cfg'
        OR lower(display_name) LIKE '%.conf' OR lower(display_name) LIKE '%.log'
        OR lower(display_name) LIKE '%.pdf' OR lower(display_name) LIKE '%.mp4'
        OR lower(display_name) LIKE '%.webm')
);

-- Conflicts are now resolved automatically. Only a box placement whose wish could not be met yet
-- still needs attention; every other open conflict is closed as of its detection.
UPDATE sync_conflicts
SET resolved_at = detected_at
WHERE resolved_at IS NULL
  AND NOT (entity_kind = 'box_placement'
           AND EXISTS (SELECT 1 FROM portable_box_placement_intents AS intent
                       WHERE intent.entity_id = sync_conflicts.entity_id AND intent.materialized = 0));

UPDATE portable_sync_status
SET status = 'up_to_date'
WHERE status = 'conflict_requires_attention'
  AND (last_error_code IS NULL OR last_error_code = '')
  AND NOT EXISTS (SELECT 1 FROM sync_conflicts WHERE resolved_at IS NULL);

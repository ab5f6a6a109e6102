-- One-time start-up repairs that have completed on this database, by key.
CREATE TABLE local_startup_migrations (
    migration_key TEXT PRIMARY KEY NOT NULL CHECK (length(migration_key) BETWEEN 1 AND 100),
    completed_at INTEGER NOT NULL CHECK (completed_at > 0)
);

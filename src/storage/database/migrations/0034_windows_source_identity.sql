-- Sources are found again by their file identity.
CREATE INDEX folder_sources_identity_idx ON folder_sources (identity_kind, identity_value)
    WHERE identity_kind IS NOT NULL AND identity_value IS NOT NULL;

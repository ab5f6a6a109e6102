-- The former palette of folder colours gives way to one folder yellow.
UPDATE boxes
SET color = '#E6B84A',
    revision = revision + 1
WHERE color IN ('#5B8DEF', '#62A87C', '#D08C60', '#9B7EBD', '#D0637C', '#4C9FA8');

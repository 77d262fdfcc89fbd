"""Data rows: particle lists, skeletons and atlases (with the textures and pages they name)."""
from . import particles, skeletons
from .manifest import warn


def generate(row, man, out_dir):
    if row.kind == 'particle':
        return particles.write(row, out_dir)
    if row.kind == 'skeleton':
        return skeletons.write_skeleton(row, out_dir)
    if row.kind == 'atlas':
        return skeletons.write_atlas(row, out_dir)
    warn('%s: no generator for kind %s' % (row.name, row.kind))
    return []

"""Reads the manifest folder the way the engine does: every .tsv in name order, a later file's row
replacing an earlier one of the same name."""
import os
import sys
from dataclasses import dataclass

GROUPS = {
    'image': 'image', 'frame': 'image',
    'particle': 'data', 'skeleton': 'data', 'atlas': 'data',
    'sound': 'audio', 'music': 'audio',
    'video': 'video',
    'font': 'font',
}
ALL_GROUPS = ('image', 'data', 'audio', 'video', 'font')


@dataclass(frozen=True)
class Row:
    kind: str
    name: str
    width: int
    height: int
    screen: str
    description: str
    area: str        # manifest file stem that defines the row
    line: int

    @property
    def group(self):
        return GROUPS.get(self.kind)

    @property
    def screens(self):
        return [s.strip() for s in self.screen.split(',') if s.strip()]


class ManifestError(Exception):
    pass


def read_file(path):
    area = os.path.splitext(os.path.basename(path))[0]
    rows = []
    with open(path, encoding='utf-8') as f:
        for no, line in enumerate(f, 1):
            line = line.rstrip('\r\n')
            if not line or line.startswith('#'):
                continue
            cols = line.split('\t')
            if len(cols) < 4:
                raise ManifestError('%s:%d: expected kind, name, width, height' % (path, no))
            try:
                w, h = int(float(cols[2])), int(float(cols[3]))
            except ValueError:
                raise ManifestError('%s:%d: bad size %r x %r' % (path, no, cols[2], cols[3]))
            rows.append(Row(cols[0], cols[1], w, h, cols[4] if len(cols) > 4 else '',
                            cols[5] if len(cols) > 5 else '', area, no))
    return rows


def manifest_files(folder):
    if os.path.isfile(folder):
        return [folder]
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.tsv'))


class Manifest:
    """The merged manifest: `rows` maps a name to the row that wins; `conflicts` lists names
    defined more than once with a different kind or size."""

    def __init__(self, folder):
        self.rows = {}
        self.conflicts = []
        self.areas = []
        for path in manifest_files(folder):
            rows = read_file(path)
            self.areas.append(rows[0].area if rows else os.path.splitext(os.path.basename(path))[0])
            for r in rows:
                old = self.rows.get(r.name)
                if old and (old.kind, old.width, old.height) != (r.kind, r.width, r.height):
                    self.conflicts.append((old, r))
                self.rows[r.name] = r

    def owned(self, area, group=None):
        return [r for r in self.rows.values()
                if r.area == area and (group is None or r.group == group)]

    def get(self, name):
        return self.rows.get(name)


def warn(msg):
    print('assetgen: warning: ' + msg, file=sys.stderr)

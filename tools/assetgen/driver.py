"""Runs one slice of the pack (an area's rows of one group, optionally one shard of them) or the
whole pack, skipping rows whose files are already current."""
import argparse
import concurrent.futures
import os
import re
import sys
import time
import zlib

from . import manifest as mf
from . import state as st
from .util import ToolMissing


def _module(group):
    if group in ('image', 'data'):
        try:
            import cairo  # noqa: F401
        except ImportError:
            raise ToolMissing('this python (%s) has no cairo module; install python3-cairo and run the '
                              'system python (/usr/bin/python3)' % sys.executable)
    if group == 'image':
        from . import images as m
    elif group == 'data':
        from . import data as m
    elif group == 'audio':
        from . import audio as m
    elif group == 'video':
        from . import video as m
    else:
        from . import fonts as m
    return m


_LEVEL_KEY = re.compile(r'^(?:easy|normal|hard)_(?:use|thumb)_(\d+)_\d+\.png$|^main_image_(\d+)\.png$')


def shard_key(name):
    # Pieces of one jigsaw picture stay in one shard, so the picture is drawn once per shard.
    m = _LEVEL_KEY.match(name)
    if m:
        return 'jigsaw-level-' + (m.group(1) or m.group(2))
    return name


def in_shard(name, shard):
    index, count = shard
    return count <= 1 or zlib.crc32(shard_key(name).encode()) % count == index


def run_slice(manifest_dir, area, group, out_dir, state_dir, shard=(0, 1), verbose=False):
    man = mf.Manifest(manifest_dir)
    rows = [r for r in man.owned(area, group) if in_shard(r.name, shard)]
    for old, new in man.conflicts:
        if new.area == area and new.group == group and in_shard(new.name, shard):
            mf.warn('%s is listed by %s.tsv as %s %dx%d and by %s.tsv as %s %dx%d; the engine uses the second'
                    % (new.name, old.area, old.kind, old.width, old.height, new.area, new.kind, new.width, new.height))
    state = st.State(state_path(state_dir, area, group, shard))
    os.makedirs(out_dir, exist_ok=True)
    module = _module(group)
    made = skipped = 0
    wanted = set()
    for row in sorted(rows, key=lambda r: shard_key(r.name)):
        wanted.add(row.name)
        sig = st.signature(row, module.extra_signature(row, man) if hasattr(module, 'extra_signature') else '')
        if state.up_to_date(row.name, sig, out_dir):
            skipped += 1
            continue
        outputs = module.generate(row, man, out_dir)
        state.record(row.name, sig, outputs)
        made += 1
        if verbose:
            print('  ' + row.name)
    # Rows this slice no longer owns: forget them, and delete their files only when no manifest
    # row names them any more (another slice may be writing them right now).
    for name in list(state.entries):
        if name in wanted:
            continue
        if name not in man.rows:
            for out in state.entries[name].get('outputs', []):
                if out not in man.rows:
                    try:
                        os.remove(os.path.join(out_dir, out))
                    except OSError:
                        pass
        del state.entries[name]
    state.save()
    return made, skipped


IMAGES_PER_SHARD = 150


def plan(man):
    """Every slice of the pack as (area, group, index, count): one per area and group, images of
    big areas split further so a two-core build keeps both cores busy."""
    out = []
    for area in man.areas:
        for group in mf.ALL_GROUPS:
            n = len(man.owned(area, group))
            if not n:
                continue
            shards = max(1, int(round(n / float(IMAGES_PER_SHARD)))) if group == 'image' else 1
            out += [(area, group, i, shards) for i in range(shards)]
    return out


def state_path(state_dir, area, group, shard):
    return os.path.join(state_dir, '%s.%s.%d-of-%d.json' % (area, group, shard[0], shard[1]))


def prune(manifest_dir, out_dir, state_dir):
    """Drops the records of slices the plan no longer has (a manifest file removed, a shard count
    changed) and deletes the files only they had made."""
    man = mf.Manifest(manifest_dir)
    current = {os.path.basename(state_path(state_dir, a, g, (i, n))) for (a, g, i, n) in plan(man)}
    claimed = set(man.rows)
    stale = []
    for name in os.listdir(state_dir) if os.path.isdir(state_dir) else []:
        if not name.endswith('.json'):
            continue
        entries = st.State(os.path.join(state_dir, name)).entries
        if name in current:
            for e in entries.values():
                claimed.update(e.get('outputs', []))
        else:
            stale.append((name, entries))
    removed = 0
    for name, entries in stale:
        for e in entries.values():
            for out in e.get('outputs', []):
                if out not in claimed:
                    try:
                        os.remove(os.path.join(out_dir, out))
                        removed += 1
                    except OSError:
                        pass
        os.remove(os.path.join(state_dir, name))
    return removed


def _run_job(args):
    return args, run_slice(*args)


def run_all(manifest_dir, out_dir, state_dir, jobs):
    man = mf.Manifest(manifest_dir)
    work = [(manifest_dir, a, g, out_dir, state_dir, (i, n)) for (a, g, i, n) in plan(man)]
    total_made = 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for (args, (made, skipped)) in pool.map(_run_job, work):
            total_made += made
    prune(manifest_dir, out_dir, state_dir)
    return total_made


def main(argv=None):
    ap = argparse.ArgumentParser(description='Build the stand-in asset pack from the manifest.')
    ap.add_argument('--manifest', required=True, help='manifest folder (or one .tsv file)')
    ap.add_argument('--out', help='pack folder to write')
    ap.add_argument('--state', help='folder for the rebuild records (default: OUT/../pack-state)')
    ap.add_argument('--area', help='only the rows this manifest file (stem) owns')
    ap.add_argument('--group', choices=mf.ALL_GROUPS, help='only rows of this group of kinds')
    ap.add_argument('--shard', default='0/1', help='I/N: only the I-th of N slices of the rows')
    ap.add_argument('--stamp', help='file to touch when done')
    ap.add_argument('-j', '--jobs', type=int, default=os.cpu_count() or 2, help='processes for a whole-pack run')
    ap.add_argument('--plan', action='store_true', help='print the slices (area group index count), one a line')
    ap.add_argument('--prune', action='store_true', help='remove what slices no longer planned had made')
    ap.add_argument('--labels', action='store_true', help='write file names and watermarks into the pictures (for artists)')
    ap.add_argument('-v', '--verbose', action='store_true')
    a = ap.parse_args(argv)
    if a.labels:
        os.environ['ZELVORA_ASSET_LABELS'] = 'ON'   # worker processes inherit it
    state_dir = a.state or (os.path.join(os.path.dirname(os.path.abspath(a.out)), 'pack-state') if a.out else '')
    t0 = time.time()
    try:
        if a.plan:
            for (area, group, i, n) in plan(mf.Manifest(a.manifest)):
                print('%s %s %d %d' % (area, group, i, n))
            return 0
        if not a.out:
            ap.error('--out is needed')
        if a.prune:
            removed = prune(a.manifest, a.out, state_dir)
            if a.verbose or removed:
                print('asset pack: %d stale files removed' % removed)
        elif a.area or a.group:
            if not (a.area and a.group):
                ap.error('--area and --group go together')
            i, n = (int(x) for x in a.shard.split('/'))
            made, skipped = run_slice(a.manifest, a.area, a.group, a.out, state_dir, (i, n), a.verbose)
            if a.verbose:
                print('%s %s %s: %d made, %d current (%.1f s)' % (a.area, a.group, a.shard, made, skipped, time.time() - t0))
        else:
            made = run_all(a.manifest, a.out, state_dir, a.jobs)
            print('asset pack: %d files made in %.1f s -> %s' % (made, time.time() - t0, a.out))
    except mf.ManifestError as e:
        print('assetgen: ' + str(e), file=sys.stderr)
        return 2
    except ToolMissing as e:
        print('assetgen: ' + str(e), file=sys.stderr)
        return 3
    if a.stamp:
        os.makedirs(os.path.dirname(os.path.abspath(a.stamp)), exist_ok=True)
        with open(a.stamp, 'w') as f:
            f.write('%s %s %s\n' % (a.area, a.group, a.shard))
    return 0


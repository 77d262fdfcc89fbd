"""Small helpers shared by the generator's parts: atomic writes, tools on the path, seeded randomness."""
import os
import random
import shutil
import subprocess
import tempfile
import zlib


class ToolMissing(Exception):
    pass


def out_path(out_dir, name):
    return os.path.join(out_dir, name)


def temp_for(out_dir, name):
    """A temporary file beside the target, renamed over it when complete, so a reader never sees
    half a file and an interrupted build leaves the old one."""
    ext = os.path.splitext(name)[1]
    fd, tmp = tempfile.mkstemp(prefix='.gen-', suffix=ext, dir=out_dir)
    os.close(fd)
    return tmp


def commit(tmp, out_dir, name):
    os.replace(tmp, out_path(out_dir, name))


def write_bytes(out_dir, name, data):
    tmp = temp_for(out_dir, name)
    with open(tmp, 'wb') as f:
        f.write(data)
    commit(tmp, out_dir, name)


def write_text(out_dir, name, text):
    write_bytes(out_dir, name, text.encode('utf-8'))


def rng(name, salt=''):
    return random.Random(zlib.crc32((salt + name).encode()))


def need(tool, package):
    path = shutil.which(tool)
    if not path:
        raise ToolMissing('%s not found; install the Debian package %s (see scripts/packages/assets.txt)' % (tool, package))
    return path


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        raise RuntimeError('command failed (%d): %s\n%s' % (r.returncode, ' '.join(cmd), r.stderr.decode(errors='replace')[-2000:]))
    return r

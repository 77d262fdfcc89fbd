"""Per-command record of what was generated from which row, so a rebuild only redraws rows whose
size, kind or screen (or the generator itself) changed, and removes files the manifest dropped."""
import hashlib
import json
import os

_SOURCE_HASH = None


def source_hash():
    global _SOURCE_HASH
    if _SOURCE_HASH is None:
        h = hashlib.sha1()
        here = os.path.dirname(os.path.abspath(__file__))
        for n in sorted(os.listdir(here)):
            if n.endswith('.py'):
                with open(os.path.join(here, n), 'rb') as f:
                    h.update(n.encode() + b'\0' + f.read())
        _SOURCE_HASH = h.hexdigest()
    return _SOURCE_HASH


def signature(row, extra=''):
    labels = 'labels' if os.environ.get('ZELVORA_ASSET_LABELS', '').upper() in ('1', 'ON', 'YES', 'TRUE') else ''
    text = '\t'.join([row.kind, row.name, str(row.width), str(row.height), row.screen, extra, labels, source_hash()])
    return hashlib.sha1(text.encode()).hexdigest()


class State:
    def __init__(self, path):
        self.path = path
        self.entries = {}   # name -> {"sig": ..., "outputs": [...]}
        try:
            with open(path, encoding='utf-8') as f:
                self.entries = json.load(f)
        except (OSError, ValueError):
            self.entries = {}

    def up_to_date(self, name, sig, out_dir):
        e = self.entries.get(name)
        return bool(e) and e.get('sig') == sig and all(
            os.path.exists(os.path.join(out_dir, o)) for o in e.get('outputs', [name]))

    def record(self, name, sig, outputs):
        self.entries[name] = {'sig': sig, 'outputs': sorted(set(outputs))}

    def save(self):
        os.makedirs(os.path.dirname(self.path) or '.', exist_ok=True)
        tmp = self.path + '.tmp'
        with open(tmp, 'w', encoding='utf-8') as f:
            json.dump(self.entries, f, indent=0, sort_keys=True)
        os.replace(tmp, self.path)

// The asset pack as the game asks for it: every file of the pack's index is an entry of the
// module's file system from the start (so looking a name up, listing a folder and reading a size
// cost nothing), and its bytes are fetched the first time the game opens it. Files the page
// fetched ahead (the first screen's, behind the progress bar) are taken from Module.zelFetched.
//
// Module.zelIndex: {mount: folder, files: [[path under mount, size], ...]}
// Module.zelBase:  the address the paths are fetched from (a folder on disk under Node)
Module['zelOpened'] = [];
Module['zelFetched'] = Module['zelFetched'] || {};

function zelReadWhole(rel) {
  var ahead = Module['zelFetched'][rel];
  if (ahead) {
    delete Module['zelFetched'][rel];
    return ahead;
  }
  if (typeof XMLHttpRequest !== 'undefined' && typeof window !== 'undefined') {
    // A synchronous request cannot ask for an array buffer on a page's main thread; a string of
    // one byte a character can be had, and is turned back into bytes.
    var xhr = new XMLHttpRequest();
    xhr.open('GET', Module['zelBase'] + rel.split('/').map(encodeURIComponent).join('/'), false);
    xhr.overrideMimeType('text/plain; charset=x-user-defined');
    xhr.send(null);
    if (xhr.status !== 200 && xhr.status !== 0) throw new Error('zelvora: ' + rel + ': HTTP ' + xhr.status);
    var text = xhr.responseText;
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
  }
  var nodeFs = require('fs');
  return new Uint8Array(nodeFs.readFileSync(Module['zelBase'] + rel));
}

function zelMountPack() {
  var index = Module['zelIndex'];
  if (!index) return;
  var made = {};
  function folder(path) {
    if (made[path] || path === '/' || path === '') return;
    var parent = path.substring(0, path.lastIndexOf('/'));
    folder(parent);
    try { FS.mkdir(path); } catch (e) { /* already there */ }
    made[path] = true;
  }
  folder(index.mount);
  index.files.forEach(function (entry) {
    var rel = entry[0], size = entry[1];
    var full = index.mount + '/' + rel;
    var dir = full.substring(0, full.lastIndexOf('/'));
    folder(dir);
    var node = FS.createFile(dir, full.substring(full.lastIndexOf('/') + 1), {}, true, false);
    node.contents = null;
    node.usedBytes = size;
    node.zelRel = rel;
    var ops = {};
    for (var k in node.stream_ops) ops[k] = node.stream_ops[k];
    ops.open = function (stream) {
      var n = stream.node;
      if (n.zelRel === undefined) return;
      var bytes = zelReadWhole(n.zelRel);
      Module['zelOpened'].push(n.zelRel);
      n.contents = bytes;
      n.usedBytes = bytes.length;
      n.zelRel = undefined;
    };
    node.stream_ops = ops;
  });
}

Module['preRun'] = Module['preRun'] || [];
if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
Module['preRun'].push(zelMountPack);

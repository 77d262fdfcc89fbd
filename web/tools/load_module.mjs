// Loads the built module under Node, its asset pack read from the built site's folder as the
// page fetches it from the server: loadModule(siteFolder) resolves to the module.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

export async function loadModule(site) {
  const require = createRequire(import.meta.url);
  const createZelvora = require(path.resolve(site, 'zelvora.js'));
  const index = JSON.parse(fs.readFileSync(path.join(site, 'index.json'), 'utf8'));
  return createZelvora({
    zelIndex: index,
    zelBase: path.resolve(site, 'assets') + '/',
    print: () => {},
    printErr: (t) => process.stderr.write(t + '\n'),
  });
}

// Runs the WebAssembly build's module under node as the native binary runs:
//   node run_in_node.cjs SITE OUT -- ARG...
// SITE holds mazewalk.js and mazewalk.wasm; the run's own file system has OUT at /out, so
// that --capture /out/... and --trace /out/... come back to OUT on the disk when the run
// ends. Standard input is empty and standard output and error are not terminals, as with
// the native binary run with `</dev/null >file 2>file`: the run's output bytes pass
// through as they are. The exit code is the run's.
'use strict';
const fs = require('fs');
const path = require('path');

function copyOut(FS, from, to) {
  fs.mkdirSync(to, {recursive: true});
  for (const name of FS.readdir(from)) {
    if (name === '.' || name === '..') continue;
    const inner = from + '/' + name;
    const outer = path.join(to, name);
    if (FS.isDir(FS.stat(inner).mode)) {
      copyOut(FS, inner, outer);
    } else {
      fs.writeFileSync(outer, FS.readFile(inner));
    }
  }
}

async function main() {
  const [site, out, dashes, ...args] = process.argv.slice(2);
  if (!site || !out || dashes !== '--') {
    process.stderr.write('usage: node run_in_node.cjs SITE OUT -- ARG...\n');
    process.exit(2);
  }
  const createMazewalk = require(path.resolve(site, 'mazewalk.js'));
  let module = null;
  const output = [];
  const errors = [];
  await createMazewalk({
    arguments: args,
    // The loader's own fetch fails under node 20: the bytes are given.
    wasmBinary: fs.readFileSync(path.join(site, 'mazewalk.wasm')),
    stdin: () => null,
    stdout: (byte) => { if (byte !== null) output.push(byte); },
    stderr: (byte) => { if (byte !== null) errors.push(byte); },
    preRun: [(m) => {
      module = m;
      m.FS.mkdir('/out');
    }],
    onExit: (code) => {
      copyOut(module.FS, '/out', out);
      process.stdout.write(Buffer.from(output));
      process.stderr.write(Buffer.from(errors));
      process.exitCode = code;
    },
    mazewalkPage: {turn: () => new Promise((resolve) => setImmediate(resolve))},
  });
}

main();

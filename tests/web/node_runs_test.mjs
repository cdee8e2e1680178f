// The WebAssembly module under node against the native binary, on the virtual clock: for
// each run of the table, the same exit code, standard output and trace, the same text
// captures byte for byte and the same picture captures pixel for pixel.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {firstDifference, readPng, runInNode, runNative, tempDir} from './support.mjs';

const starts = [[], ['--maze', '0'], ['--maze', '2024'], ['--maze', '3230']];
const keyTimes = ['5', '12', '20'];

for (const start of starts) {
  for (const key of keyTimes) {
    const args = ['--display', 'none', '--clock', 'virtual', ...start, '--press', key];
    test(`the same run in node as natively: ${args.join(' ')}`, async () => {
      const dir = tempDir('node-run');
      const [native, web] = await Promise.all([runNative(args, path.join(dir, 'native')),
                                              runInNode(args, path.join(dir, 'web'))]);
      assert.equal(web.code, native.code, `exit code; node's error output: ${web.err}`);
      assert.deepEqual(web.out, native.out, 'standard output');
      assert.equal(web.err.toString(), native.err.toString(), 'standard error');
      const files = fs.readdirSync(path.join(dir, 'native')).sort();
      assert.deepEqual(fs.readdirSync(path.join(dir, 'web')).sort(), files, 'the files left');
      assert.ok(files.some((name) => name.endsWith('-0Dh.png')), 'a capture of the maze');
      for (const name of files) {
        const ours = fs.readFileSync(path.join(dir, 'web', name));
        const theirs = fs.readFileSync(path.join(dir, 'native', name));
        if (name.endsWith('.png')) {
          // The module writes its PNGs uncompressed: the pixels are what must agree.
          assert.equal(firstDifference(readPng(ours), readPng(theirs)), null, name);
        } else {
          assert.equal(ours.toString('latin1'), theirs.toString('latin1'), name);
        }
      }
      fs.rmSync(dir, {recursive: true});
    });
  }
}

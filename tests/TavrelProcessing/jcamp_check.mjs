// Reads JCAMP-DX files with an independent reader (the npm package jcampconverter) and prints, as
// JSON, each file's spectra: title, data type, units and the x and y values (a link file's own
// block, which holds none, is left out).
// Usage: node jcamp_check.mjs NODE_MODULES_DIR FILE...
// Exits with status 77 when the package is not installed, so that the tests can skip.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, ...files] = process.argv.slice(2);
const packageDir = join(modules, 'jcampconverter');
if (!existsSync(join(packageDir, 'package.json'))) {
  console.error(`jcampconverter is not installed in ${modules}`);
  process.exit(77);
}
const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
const entry = manifest.exports?.['.']?.default ?? manifest.module ?? manifest.main;
const { convert } = await import(pathToFileURL(join(packageDir, entry)).href);

const result = {};
for (const file of files) {
  const parsed = convert(readFileSync(file, 'utf8'), { keepRecordsRegExp: /.*/ });
  result[file] = parsed.flatten.filter((entry) => entry.dataType !== 'LINK').map((entry) => ({
    title: entry.title,
    dataType: entry.dataType,
    spectra: entry.spectra.map((spectrum) => ({
      xUnits: spectrum.xUnits,
      yUnits: spectrum.yUnits,
      x: Array.from(spectrum.data.x),
      y: Array.from(spectrum.data.y),
    })),
  }));
}
process.stdout.write(JSON.stringify(result));

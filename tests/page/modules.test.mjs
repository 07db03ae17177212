// The page's layout as native ES modules, read from the source: one entry module script, every
// named import found among the exports of the file it names, the shared helpers declared in
// common.js alone, and the global window.Velmora touched by the bridge alone (it is the door
// for the host's scripts and for automation, not a way for modules to reach each other).
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, normalize } from 'node:path';
import { test } from 'node:test';

const FRONTEND = join(import.meta.dirname, '..', '..', 'frontend');
const JS = join(FRONTEND, 'js');
const files = readdirSync(JS).filter((f) => f.endsWith('.js'));
const source = Object.fromEntries(files.map((f) => [f, readFileSync(join(JS, f), 'utf8')]));

// Comments and the texts of strings out of the way, so that only code is matched.
function codeOf(text) {
  return text
    .replace(/\/\/[^\n]*/g, '')
    .replace(/'(?:[^'\\\n]|\\.)*'/g, "''")
    .replace(/"(?:[^"\\\n]|\\.)*"/g, '""');
}

function exportsOf(text) {
  const names = new Set();
  for (const m of text.matchAll(/^export (?:async )?(?:function|const|let|var|class) (\w+|\$)/gm)) names.add(m[1]);
  for (const m of text.matchAll(/^export \{([^}]*)\}/gm)) {
    for (const item of m[1].split(',')) {
      const name = item.trim().split(/\s+as\s+/).pop();
      if (name) names.add(name);
    }
  }
  return names;
}

function importsOf(text) {
  return [...text.matchAll(/^(?:import|export) \{([^}]*)\} from '([^']+)';/gm)].map((m) => ({
    names: m[1].split(',').map((item) => item.trim().split(/\s+as\s+/)[0]).filter(Boolean),
    from: m[2],
  }));
}

test('the page loads one script, the shell, as a module', () => {
  const html = readFileSync(join(FRONTEND, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]);
  assert.deepEqual(scripts, ['<script type="module" src="js/main.js">']);
  // Inline handlers would reach for globals that modules no longer set.
  assert.doesNotMatch(html, /\son[a-z]+=/);
});

test('every module is preloaded, so that the page asks for them all at once', () => {
  const html = readFileSync(join(FRONTEND, 'index.html'), 'utf8');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
  assert.deepEqual(preloaded.sort(), ['ops.js', ...files.map((f) => `js/${f}`)].sort());
});

test('every named import is exported by the file it names', () => {
  for (const file of files) {
    for (const { names, from } of importsOf(source[file])) {
      assert.match(from, /^\.\/[\w.]+\.js$/, `${file}: import from ${from}`);
      const target = normalize(from).replace(/^\.\//, '');
      assert.ok(files.includes(target), `${file}: imports the missing ${from}`);
      const exported = exportsOf(source[target]);
      for (const name of names) assert.ok(exported.has(name), `${file}: ${from} does not export ${name}`);
    }
  }
});

test('the shared helpers are declared once and exported by common.js; the bridge alone touches window.Velmora', () => {
  // app() is the bridge's; common.js passes it on with the rest.
  const owners = { $: 'common.js', app: 'bridge.js', esc: 'common.js', toast: 'common.js', errToast: 'common.js' };
  const common = exportsOf(source['common.js']);
  for (const [name, owner] of Object.entries(owners)) {
    assert.ok(common.has(name), `common.js does not export ${name}`);
    const declaration = new RegExp(`(?:function|var|let|const)\\s+${name.replace('$', '\\$')}\\s*[(=]`);
    for (const file of files) {
      const declared = declaration.test(codeOf(source[file]));
      assert.equal(declared, file === owner, `${file} ${declared ? 'declares its own' : 'lacks'} ${name}`);
    }
  }
  for (const file of files) {
    if (file !== 'bridge.js') assert.doesNotMatch(codeOf(source[file]), /\bVelmora\b/, `${file} reaches for window.Velmora`);
  }
});

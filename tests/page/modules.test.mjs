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

// Static imports of a file: named, namespace and bare.
function staticImportsOf(text) {
  return [...codeOfImports(text).matchAll(/^(?:import|export) (?:[^;]*? from )?'([^']+)';/gm)].map((m) => m[1]);
}
// Import lines keep their strings; only comments go.
function codeOfImports(text) {
  return text.replace(/\/\/[^\n]*/g, '');
}
// A module named by an import in the module `importer`, as the page's files name it
// ("js/x.js", "ops.js").
function resolved(importer, from) {
  return normalize(join(importer, '..', from)).replace(/\\/g, '/');
}

// Every module reachable from `roots` by static imports.
function closure(roots) {
  const seen = new Set(roots);
  const todo = [...roots];
  while (todo.length) {
    const file = todo.pop();
    // ops.js, the table of the core's operations, is made by the program and imports nothing.
    const text = source[file.replace(/^js\//, '')];
    if (text === undefined) continue;
    for (const from of staticImportsOf(text)) {
      const target = resolved(file, from);
      if (!seen.has(target)) {
        seen.add(target);
        todo.push(target);
      }
    }
  }
  return seen;
}

// The shell's parts: [tab that starts it or null, module], from its PARTS table.
function partsOfShell() {
  return [...source['main.js'].matchAll(/part\('\w+', (null|'(\w+)'), function \(\) \{\s*return import\('([^']+)'\)/g)].map(
    (m) => [m[2] || null, resolved('js/main.js', m[3])]
  );
}

test('what the first tab needs is preloaded, and only that: the other tabs load when first shown', () => {
  const html = readFileSync(join(FRONTEND, 'index.html'), 'utf8');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
  const firstTab = html.match(/class="tab active"[^>]*data-tab="(\w+)"|data-tab="(\w+)"[^>]*class="tab active"/);
  assert.ok(firstTab, 'no tab is shown at start');
  const parts = partsOfShell();
  assert.ok(parts.length >= 8, 'the PARTS table was not read');
  const startedAtOnce = parts.filter(([tab]) => tab === null || tab === (firstTab[1] || firstTab[2])).map(([, m]) => m);
  const atStart = closure(['js/main.js', ...startedAtOnce]);
  assert.deepEqual(preloaded.sort(), [...atStart].sort());
  // Every module is loaded by then or by a part started later.
  const reachable = closure(['js/main.js', ...parts.map(([, m]) => m)]);
  for (const file of files) assert.ok(reachable.has(`js/${file}`), `nothing loads js/${file}`);
  // The tabs' own modules are not among the first ones.
  for (const later of ['js/tracks.js', 'js/docs.js', 'js/requisites.js', 'js/notepad.js', 'js/settings.js', 'js/vault.js'])
    assert.ok(!atStart.has(later), `${later} is loaded at start`);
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

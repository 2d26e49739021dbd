#!/usr/bin/env node
// Reads every page script as the pages' engine will, before a web view does:
// the program's scripts (outside/basewidgets/resources, client/res/src) and
// the tests' own (client/tests), every .js file of the checkout outside its
// build folders. Fails on a syntax error, on a name defined twice, and on a
// name used that no script and no browser defines.
//
// A page's scripts run in one world of the page and share its global scope
// (basewidgets/PageScripts.h): a function that two files define is one
// function, whichever file came last, so a name may stand at the top of one
// file only. The check takes every page script into that scope at once, which
// also keeps the tests' scripts apart from the program's, as they load into
// the program's pages. Within a file, ESLint (Debian's eslint) finds
// redefinitions in any scope, keys and cases written twice, code after a
// return, and names no file defines (a misspelt call fails only when the
// page runs it).
//
//   scripts/check-page-scripts.js [root]       exit 1 and one line per finding
//   scripts/check-page-scripts.js --self-test  the check against scripts it must and must not pass
//
// Run by the test suite (PageScriptsParse*) with Debian's node modules on
// NODE_PATH (/usr/share/nodejs, where Debian's own node looks anyway).
'use strict';

const fs = require('fs');
const path = require('path');
const { Linter } = require('eslint');

// The syntax read: ES2020, the newest this ESLint reads. The pages' engine
// (Qt WebEngine 5.15, Chromium 87) reads that and a little more (logical
// assignment), which the scripts do without.
const ECMA_VERSION = 2020;

// The rules of faults, not of style: each finds code that does not do what
// it says.
const RULES = {
    'no-redeclare': ['error', { builtinGlobals: true }],
    'no-undef': 'error',
    'no-dupe-keys': 'error',
    'no-dupe-args': 'error',
    'no-dupe-class-members': 'error',
    'no-duplicate-case': 'error',
    'no-func-assign': 'error',
    'no-const-assign': 'error',
    'no-class-assign': 'error',
    'no-shadow-restricted-names': 'error',
    'no-unreachable': 'error',
    'no-self-assign': 'error',
    'no-unsafe-finally': 'error',
    'no-unsafe-negation': 'error',
    'use-isnan': 'error',
    'valid-typeof': 'error',
    'getter-return': 'error',
    'no-sparse-arrays': 'error',
};

// The names a script defines at the top of its file, in the pages' one
// global scope: [{name, line}], by a rule that reads the file's global scope.
function topLevelNames(linter, text) {
    const names = [];
    linter.defineRule('orvana-top-level-names', {
        create(context) {
            return {
                'Program:exit'() {
                    for (const variable of context.getScope().variables) {
                        for (const def of variable.defs)
                            names.push({ name: variable.name, line: def.name.loc.start.line });
                    }
                },
            };
        },
    });
    linter.verify(text, {
        parserOptions: { ecmaVersion: ECMA_VERSION, sourceType: 'script' },
        rules: { 'orvana-top-level-names': 'error' },
    });
    return names;
}

// The findings of `scripts` ([{file, text}]), one line each.
function check(scripts) {
    const linter = new Linter();
    const findings = [];
    const parsed = [];
    for (const script of scripts) {
        const messages = linter.verify(script.text, { parserOptions: { ecmaVersion: ECMA_VERSION, sourceType: 'script' } });
        const fatal = messages.filter((m) => m.fatal);
        if (fatal.length) {
            for (const m of fatal)
                findings.push(`${script.file}:${m.line}:${m.column}: syntax error: ${m.message}`);
            continue;
        }
        parsed.push({ script, names: topLevelNames(linter, script.text) });
    }

    // One global scope: a name at the top of two files, or twice in one.
    const definedAt = new Map();
    for (const { script, names } of parsed) {
        for (const { name, line } of names) {
            if (!definedAt.has(name))
                definedAt.set(name, []);
            definedAt.get(name).push(`${script.file}:${line}`);
        }
    }
    for (const [name, places] of definedAt) {
        if (places.length > 1)
            findings.push(`${places[0]}: '${name}' is defined twice in the pages' one global scope: at ${places.join(' and ')}`);
    }

    // Each file with the others' names as the page's globals.
    for (const { script, names } of parsed) {
        const own = new Set(names.map((n) => n.name));
        const globals = {};
        for (const name of definedAt.keys()) {
            if (!own.has(name))
                globals[name] = 'readonly';
        }
        const messages = linter.verify(script.text, {
            parserOptions: { ecmaVersion: ECMA_VERSION, sourceType: 'script' },
            env: { browser: true, es6: true },
            globals,
            rules: RULES,
        });
        for (const m of messages) {
            // A name defined in two files is told once, above.
            if (m.ruleId === 'no-redeclare' && globals[(/'([^']+)'/.exec(m.message) || [])[1]])
                continue;
            findings.push(`${script.file}:${m.line}:${m.column}: ${m.message} (${m.ruleId})`);
        }
    }
    return findings;
}

// The .js files below `root`, leaving out build folders (a folder with a
// CMakeCache.txt, whose test homes hold the engine's own caches), folders
// whose name starts with a dot, node_modules, and programs of node (a file
// that starts with "#!", as this one).
function pageScripts(root) {
    const found = [];
    const walk = (folder) => {
        const entries = fs.readdirSync(folder, { withFileTypes: true });
        if (folder !== root && entries.some((e) => e.name === 'CMakeCache.txt'))
            return;
        for (const entry of entries) {
            const full = path.join(folder, entry.name);
            if (entry.isDirectory()) {
                if (!entry.name.startsWith('.') && entry.name !== 'node_modules')
                    walk(full);
            } else if (entry.isFile() && entry.name.endsWith('.js') && !fs.readFileSync(full, 'utf8').startsWith('#!')) {
                found.push(full);
            }
        }
    };
    walk(root);
    return found.sort();
}

// Cases the check must find (a fault named by `finds`) and must pass.
const SELF_TEST = [
    { name: 'a sound page', finds: null, scripts: [
        { file: 'a.js', text: 'function orvanaA(x) { return orvanaB(x) + 1; }\nvar orvanaLimit = 3;\n' },
        { file: 'b.js', text: 'function orvanaB(x) { var m = new Map(); m.set(x, document.title); return m.size * orvanaLimit; }\n' }] },
    { name: 'a syntax error', finds: /a\.js:2:\d+: syntax error/, scripts: [
        { file: 'a.js', text: 'function orvanaA(x) {\n  return x +;\n}\n' }] },
    { name: 'a brace left open', finds: /a\.js:\d+:\d+: syntax error/, scripts: [
        { file: 'a.js', text: 'function orvanaA(x) {\n  if (x) {\n    return 1;\n}\n' }] },
    { name: 'a function defined in two files', finds: /'orvanaA' is defined twice .*a\.js:1 and b\.js:2/, scripts: [
        { file: 'a.js', text: 'function orvanaA() { return 1; }\n' },
        { file: 'b.js', text: '// the same name\nfunction orvanaA() { return 2; }\n' }] },
    { name: 'a function defined twice in one file', finds: /'orvanaA' is defined twice .*a\.js:1 and a\.js:3/, scripts: [
        { file: 'a.js', text: 'function orvanaA() { return 1; }\n\nfunction orvanaA() { return 2; }\n' }] },
    { name: 'a variable and a function of one name', finds: /'orvanaA' is defined twice/, scripts: [
        { file: 'a.js', text: 'var orvanaA = 1;\n' },
        { file: 'b.js', text: 'function orvanaA() { return 2; }\n' }] },
    { name: 'a name defined twice inside a function', finds: /a\.js:1:\d+: 'x' is already defined/, scripts: [
        { file: 'a.js', text: 'function orvanaA() { var x = 1; var x = 2; return x; }\n' }] },
    { name: 'a browser name defined again', finds: /'open' is already defined as a built-in global/, scripts: [
        { file: 'a.js', text: 'function open() { return 1; }\n' }] },
    { name: 'a key written twice', finds: /Duplicate key 'b'/, scripts: [
        { file: 'a.js', text: 'var orvanaA = { b: 1, b: 2 };\n' }] },
    { name: 'a misspelt name', finds: /'orvanaPartPinn' is not defined/, scripts: [
        { file: 'a.js', text: 'function orvanaPartPin() { return 1; }\n' },
        { file: 'b.js', text: 'function orvanaFound() { return orvanaPartPinn(); }\n' }] },
    { name: 'a name of another file used', finds: null, scripts: [
        { file: 'a.js', text: 'function orvanaPartPin() { return 1; }\n' },
        { file: 'b.js', text: 'function orvanaFound() { return orvanaPartPin(); }\n' }] },
];

function selfTest() {
    let failed = 0;
    for (const c of SELF_TEST) {
        const findings = check(c.scripts);
        const ok = c.finds ? findings.some((f) => c.finds.test(f)) : findings.length === 0;
        if (!ok) {
            failed += 1;
            console.log(`FAILED: ${c.name}: expected ${c.finds ? c.finds : 'nothing'}, found: ${JSON.stringify(findings)}`);
        }
    }
    console.log(`${SELF_TEST.length - failed} of ${SELF_TEST.length} cases as expected`);
    return failed ? 1 : 0;
}

function main(args) {
    if (args[0] === '--self-test')
        return selfTest();
    const root = path.resolve(args[0] || path.join(__dirname, '..'));
    const files = pageScripts(root);
    if (!files.length) {
        console.log(`no .js file below ${root}`);
        return 1;
    }
    const findings = check(files.map((file) => ({ file: path.relative(root, file), text: fs.readFileSync(file, 'utf8') })));
    for (const f of findings)
        console.log(f);
    console.log(`${files.length} page scripts read, ${findings.length} findings`);
    return findings.length ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));

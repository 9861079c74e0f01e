// The page's worker: holds the list in the module's memory file system and runs the converter
// and the probe on it, compiled to WebAssembly (quillon-engine.js, which comes before this text
// in the worker's script). The page runs three, one probing while the others convert and mark the
// lines, and sends
//   {type: 'open', id, file, then}       to take a list, then probe it ('probe'), or convert it
//                                        ('convert') or mark its lines ('marks') in the layout
//                                        its start shows, as the conversion `id`,
//   {type: 'convert', id, layout}        to convert it in a layout,
//   {type: 'marks', id, layout}          to mark its lines in a layout,
//   {type: 'report'}                     for quillon-probe's own report;
// the worker answers 'probed', 'guessed' (the layout its start shows, or ''), 'converted',
// 'marked' and 'report', and sends 'progress' as it reads.
'use strict';

let engine = null;
let printed = [];  // the bytes the running program writes to its standard output and error
let list = null;   // {name, path, size} of the list in the file system
let phase = '';
let lastReport = 0;

const ready = createQuillon({
  noInitialRun: true,
  stdout: (byte) => { if (byte !== null) printed.push(byte); },
  stderr: (byte) => { if (byte !== null) printed.push(byte); },
}).then((module) => {
  engine = module;
  engine.FS.mkdir('/in');
  engine.FS.mkdir('/out');
  engine.FS.mkdir('/guess');
  engine.FS.chdir('/in');
});

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

// Reports how far the program now running has read the list, a few times a second.
function reported(position) {
  const now = Date.now();
  if (now - lastReport < 50 && position < list.size) return;
  lastReport = now;
  post({type: 'progress', phase, done: position, total: list.size});
}

// The list's file reports every read.
function watchReads(path) {
  const node = engine.FS.lookupPath(path).node;
  const ops = Object.assign({}, node.stream_ops);
  const read = ops.read;
  ops.read = (stream, buffer, offset, length, position) => {
    const count = read(stream, buffer, offset, length, position);
    reported(position + count);
    return count;
  };
  node.stream_ops = ops;
}

// The output file grows by doubling: the file system's own growth, by an eighth at a time past
// a mebibyte, copies a large output over and over.
function growByDoubling(path) {
  engine.FS.writeFile(path, new Uint8Array(0));
  const node = engine.FS.lookupPath(path).node;
  const ops = Object.assign({}, node.stream_ops);
  ops.write = (stream, buffer, offset, length, position) => {
    const file = stream.node;
    const end = position + length;
    if (!file.contents || file.contents.length < end) {
      const grown = new Uint8Array(Math.max(end, 2 * (file.contents ? file.contents.length : 0),
                                            64 * 1024));
      if (file.contents) grown.set(file.contents.subarray(0, file.usedBytes));
      file.contents = grown;
    }
    file.contents.set(buffer.subarray(offset, offset + length), position);
    file.usedBytes = Math.max(file.usedBytes, end);
    return length;
  };
  node.stream_ops = ops;
}

function text(bytes) {
  return new TextDecoder('utf-8').decode(new Uint8Array(bytes));
}

// Runs one of the programs with its command line; returns what it printed and its exit status.
function run(program, args) {
  printed = [];
  lastReport = 0;
  const status = engine.callMain([program, ...args]);
  return {console: text(printed), status};
}

// The start of the list the probe reads to guess its layout ahead of the verdict.
const kGuessBytes = 1024 * 1024;

// The layout the probe names for the list's first lines, or ''.
function guess(bytes) {
  let start = bytes;
  if (bytes.length > kGuessBytes) {
    const end = bytes.lastIndexOf(10, kGuessBytes - 1);
    start = bytes.subarray(0, end > 0 ? end + 1 : kGuessBytes);
  }
  const path = '/guess/list';
  engine.FS.writeFile(path, start);
  const facts = JSON.parse(engine.ccall('page_probe_facts', 'string', ['string'], [path]));
  engine.FS.unlink(path);
  const verdict = facts.verdict;
  return verdict.kind === 'named' || verdict.kind === 'ambiguous' ? verdict.layout : '';
}

function open(id, file, then) {
  const started = performance.now();
  if (list) engine.FS.unlink(list.path);
  const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
  const path = '/in/' + file.name;
  // The file system takes the bytes as they are, without a copy.
  engine.FS.writeFile(path, bytes, {canOwn: true});
  list = {name: file.name, path, size: bytes.length, first: bytes.slice(0, 64)};
  watchReads(path);
  if (then !== 'probe') {
    const layout = guess(bytes);
    post({type: 'guessed', id, layout});
    if (layout && then === 'convert') convert(id, layout);
    if (layout && then === 'marks') mark(id, layout);
    return;
  }
  phase = 'probe';
  lastReport = 0;
  const read = performance.now();
  const facts = JSON.parse(engine.ccall('page_probe_facts', 'string', ['string'], [path]));
  post({type: 'probed', id, facts, first: list.first,
        seconds: {read: (read - started) / 1000, probe: (performance.now() - read) / 1000}});
}

function outputName(name) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + '.eco';
}

function convert(id, layout) {
  const started = performance.now();
  const output = '/out/' + outputName(list.name);
  phase = 'convert';
  growByDoubling(output);
  const result = run('quillon', [layout, list.name, output]);
  const bytes = engine.FS.readFile(output);
  engine.FS.unlink(output);
  // Where each output line starts: every output line ends in CR LF, and holds no other LF.
  const starts = [0];
  for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) starts.push(at + 1);
  const lines = Uint32Array.from(starts);
  post({
    type: 'converted', id, layout, console: result.console, status: result.status,
    output: bytes, lines, outputName: outputName(list.name),
    seconds: (performance.now() - started) / 1000,
  }, [bytes.buffer, lines.buffer]);
}

function mark(id, layout) {
  const started = performance.now();
  phase = 'marks';
  lastReport = 0;
  const view = engine.ccall('page_marks', 'number', ['string', 'number'],
                            [list.path, layout.charCodeAt(0)]);
  const words = engine.HEAPU32.slice(view >> 2, (view >> 2) + 8);
  const lines = words[0];
  const marks = {
    lines,
    text: engine.HEAPU8.slice(words[1], words[1] + words[2]),
    ends: engine.HEAPU32.slice(words[3] >> 2, (words[3] >> 2) + lines),
    marks: engine.HEAPU8.slice(words[4], words[4] + lines),
    doubts: engine.HEAPU32.slice(words[5] >> 2, (words[5] >> 2) + lines),
    endErrorLine: words[6],
    readFailed: words[7] === 1,
  };
  engine._page_release();
  post({type: 'marked', id, layout, marks, seconds: (performance.now() - started) / 1000},
       [marks.text.buffer, marks.ends.buffer, marks.marks.buffer, marks.doubts.buffer]);
}

function report() {
  phase = 'report';
  const result = run('quillon-probe', [list.name]);
  post({type: 'report', text: result.console, status: result.status});
}

self.onmessage = (event) => {
  const message = event.data;
  ready.then(() => {
    try {
      if (message.type === 'open') open(message.id, message.file, message.then);
      else if (message.type === 'convert') convert(message.id, message.layout);
      else if (message.type === 'marks') mark(message.id, message.layout);
      else if (message.type === 'report') report();
    } catch (error) {
      post({type: 'failed', message: String(error && error.message || error)});
    }
  }, (error) => {
    // A browser without WebAssembly, or without its SIMD, cannot compile the module.
    post({type: 'failed', message: 'this browser cannot run the converter (' +
                                   String(error && error.message || error) + ')'});
  });
};

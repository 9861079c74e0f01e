// The page: takes a list, has the worker probe and convert it, and shows the verdict, the
// converter's own messages, and every line beside the record it became.
'use strict';

// The largest list the page takes: it holds the list, its lines and the output in memory.
const kLargestList = 100 * 1024 * 1024;
const kRowHeight = 22;
// Browsers cap the height of an element; past this the scroll bar stands for the lines in
// proportion.
const kLargestSpacer = 8000000;
const kLayoutLetters = ['A', 'B', 'C', 'D', 'E', 'F'];

// What the line marks say (web/line_marks.h): the low bits, and two flags.
const kMarkNames = ['passed over', 'tag', 'area', 'breaks', 'not read'];
const kMarkClasses = ['m-passed', 'm-tag', 'm-area', 'm-breaks', 'm-unread'];
const kCutAtZero = 0x10;
const kPiece = 0x20;

const $ = (id) => document.getElementById(id);

// Three workers, each with the list: the prober probes it, while the converter converts it and
// the marker marks its lines in the layout the start of the list shows, which is nearly always
// the probe's verdict; where it is not, the two start again in the verdict's layout.
let prober = null;
let converter = null;
let marker = null;
// The conversion last asked for: its id, the id of the list it is of, its layout once known,
// whether it is the one to show (not yet for the one started ahead of the verdict), and its
// halves as they come. Answers about another list or conversion are stale, and let be.
let pending = null;
let verdictLayout;      // the verdict's layout ('' for none) once the probe has answered
const progress = {prober: 0, converter: 0, marker: 0};
let reading = [];       // the workers whose reading the progress bar shows
let broken = '';        // why the workers could not start
let list = null;        // {name, size}
let facts = null;       // the probe's findings (web/probe_view.h)
let result = null;      // the last conversion
let outputLines = null; // where each output line starts
let recordOfLine = null;
let requested = 0;      // the id of the conversion last asked for
let started = 0;

function setState(state) {
  document.body.dataset.state = state;
}

function notice(text, kind) {
  const box = $('notice');
  box.textContent = text;
  box.className = 'notice ' + (kind || 'error');
  box.hidden = !text;
}

function mib(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + ' MiB';
}

// A line's bytes as text: UTF-8 where they are, else Windows-1252; control bytes shown as such.
const utf8 = new TextDecoder('utf-8', {fatal: true});
const latin = new TextDecoder('windows-1252');
function shown(bytes) {
  let text;
  try {
    text = utf8.decode(bytes);
  } catch (error) {
    text = latin.decode(bytes);
  }
  return text.replace(/[\x00-\x08\x0a-\x1f\x7f]/g,
                      (c) => String.fromCharCode(c === '\x7f' ? 0x2421 : 0x2400 + c.charCodeAt(0)))
             .replace(/\t/g, '\u2192');
}

function startWorker(name) {
  // A page opened from a file may start no worker from a file: the worker's script comes in
  // worker-bundle.js as text.
  const blob = new Blob([quillonWorkerSource], {type: 'text/javascript'});
  const worker = new Worker(URL.createObjectURL(blob));
  worker.onmessage = (event) => answer(event.data, name);
  worker.onerror = (event) => {
    broken = 'The converter could not start in this browser: ' +
             (event.message || 'no reason given') + '.';
    setState('error');
    showBusy(null);
    notice(broken);
  };
  return worker;
}

function startWorkers() {
  broken = '';
  for (const worker of [prober, converter, marker]) {
    if (worker) worker.terminate();
  }
  prober = startWorker('prober');
  converter = startWorker('converter');
  marker = startWorker('marker');
}

function answer(message, from) {
  switch (message.type) {
    case 'progress':
      showProgress(message, from);
      break;
    case 'probed':
      if (pending && message.id === pending.list) probed(message);
      break;
    case 'guessed':
      if (pending && message.id === pending.id && from === 'converter') {
        pending.layout = message.layout;
        settle();
      }
      break;
    case 'converted':
    case 'marked':
      if (pending && message.id === pending.id) {
        pending[message.type] = message;
        show();
      }
      break;
    case 'report':
      $('report').textContent = message.text + '(exit status ' + message.status + ')\n';
      break;
    case 'failed':
      setState('error');
      showBusy(null);
      pending = null;
      notice('The converter failed: ' + message.message + '. Open the list again, or a smaller ' +
             'one.');
      startWorkers();  // a module that failed may not run again
      break;
  }
}

const kPhases = {probe: 'Probing the list', convert: 'Converting', marks: 'Marking the lines',
                 report: 'Probing'};
function showBusy(what) {
  $('busy').hidden = !what;
  if (what) {
    $('busy-what').textContent = what;
    $('progress').value = 0;
    $('busy-figure').textContent = '';
  }
}

// The bar shows how much of the list the busy workers have read, each the whole list.
function showProgress(message, from) {
  if (!reading.includes(from)) return;
  progress[from] = message.total > 0 ? message.done / message.total : 1;
  const done = reading.reduce((sum, name) => sum + progress[name], 0) / reading.length;
  $('busy').hidden = false;
  $('busy-what').textContent = reading.includes('prober') ? 'Probing and converting the list'
                                                          : 'Converting and marking the lines';
  $('progress').value = done;
  $('busy-figure').textContent = mib(done * message.total) + ' of ' + mib(message.total);
}

function readBy(...workers) {
  reading = workers;
  for (const name of workers) progress[name] = 0;
}

// A UTF-16 list without a byte-order mark shows as a zero byte beside most ASCII characters.
function looksUtf16(first) {
  let even = 0, odd = 0;
  for (let i = 0; i < first.length; ++i) {
    if (first[i] === 0) (i % 2 === 0 ? ++even : ++odd);
  }
  return Math.max(even, odd) * 3 > first.length;
}

function openList(file) {
  if (!file) return;
  if (broken) {
    setState('error');
    notice(broken);
    return;
  }
  notice('');
  $('result').hidden = true;
  $('save').disabled = true;
  $('list-name').textContent = file.name + ' (' + file.size + ' bytes)';
  if (file.size === 0) {
    setState('refused');
    notice(file.name + ' is empty: there is no list to convert.');
    return;
  }
  if (file.size > kLargestList) {
    setState('refused');
    notice(file.name + ' is ' + mib(file.size) + ': the page takes lists of up to 100 MiB. ' +
           'Convert it with the quillon program, which takes any size.');
    return;
  }
  list = {name: file.name, size: file.size};
  facts = null;
  result = null;
  started = performance.now();
  setState('probing');
  showBusy(kPhases.probe);
  $('report').textContent = '';
  $('report-box').open = false;
  requested += 1;
  const id = requested;
  pending = {id, list: id, ahead: true, layout: undefined, shown: false, converted: null,
             marked: null};
  verdictLayout = undefined;
  readBy('prober', 'converter', 'marker');
  prober.postMessage({type: 'open', id, file, then: 'probe'});
  converter.postMessage({type: 'open', id, file, then: 'convert'});
  marker.postMessage({type: 'open', id, file, then: 'marks'});
}

function probed(message) {
  facts = message.facts;
  document.body.dataset.probeSeconds = message.seconds.probe.toFixed(3);
  document.body.dataset.readSeconds = message.seconds.read.toFixed(3);
  const verdict = facts.verdict;
  showVerdict(message.first);
  $('result').hidden = false;
  const layout = verdict.kind === 'named' || verdict.kind === 'ambiguous' ? verdict.layout : '';
  showPicker(layout);
  markChosen(layout);
  verdictLayout = layout;
  if (layout) {
    setState('converting');
    settle();
  } else {
    pending = null;
    setState('no-layout');
    showBusy(null);
    clearConversion();
  }
}

// Once both the verdict and the layout the conversion ahead of it took are known: that
// conversion is shown if it took the verdict's layout, else the verdict's is asked for.
function settle() {
  if (!pending || !pending.ahead || pending.shown) return;
  if (verdictLayout === undefined || pending.layout === undefined || !verdictLayout) return;
  if (pending.layout === verdictLayout) {
    pending.shown = true;
    readBy('converter', 'marker');
    show();
  } else {
    convert(verdictLayout);
  }
}

// Shows what has come of the conversion to show.
function show() {
  if (!pending || !pending.shown) return;
  if (pending.converted && !pending.conversionShown) {
    pending.conversionShown = true;
    showConversion(pending.converted);
  }
  if (pending.converted && pending.marked) converted(pending.converted, pending.marked);
}

function markChosen(layout) {
  for (const row of $('layouts').tBodies[0].rows) {
    row.classList.toggle('chosen', row.dataset.layout === layout);
  }
}

function showVerdict(first) {
  const verdict = facts.verdict;
  const box = $('verdict');
  box.className = 'verdict v-' + verdict.kind;
  let text;
  switch (verdict.kind) {
    case 'named':
      text = 'Likely layout: ' + verdict.layout;
      if (verdict.same) text += ' (' + verdict.same.split('').join(' and ') +
                                (verdict.same.length > 1 ? ' give' : ' gives') +
                                ' the same output)';
      if (verdict.reason) text += ', ' + verdict.reason;
      break;
    case 'ambiguous':
      text = 'Ambiguous: ' + verdict.layout + ' or ' + verdict.other + ': ' + verdict.reason +
             '. Converted as ' + verdict.layout + '; pick the other below to compare.';
      break;
    case 'none':
      text = 'No layout reads this list: ' + verdict.reason + '.';
      break;
    default:
      text = 'No verdict: ' + verdict.reason + '.';
  }
  box.textContent = text;
  box.dataset.kind = verdict.kind;
  box.dataset.layout = verdict.layout;

  let encoding = facts.lines + ' lines, ' + facts.encoding + '.';
  if (facts.encoding.startsWith('UTF-16')) {
    encoding += ' The converter decodes it to UTF-8 as it reads it: the output is UTF-8.';
  }
  $('encoding').textContent = encoding;
  if (facts.binary && looksUtf16(first)) {
    notice('This looks like a UTF-16 list without a byte-order mark that begins with a ' +
           'character beyond ASCII: the converter cannot tell that it is UTF-16, and reads it ' +
           'as bytes. Save it as UTF-8, or as UTF-16 with a byte-order mark, and open it again.');
  } else if (facts.binary) {
    notice('This file looks binary (zero bytes or control bytes), not like an echo list. ' +
           'Pick a layout below to convert it all the same.');
  } else if (verdict.kind === 'none') {
    notice('No layout reads this list: ' + verdict.reason + '. The table shows where each ' +
           'layout stops; pick one below to see its lines marked.');
  }

  const body = $('layouts').tBodies[0];
  body.textContent = '';
  for (const found of facts.layouts) {
    const row = body.insertRow();
    row.dataset.layout = found.layout;
    const end = found.end === 'format error' ? 'format error in line ' + found.error_line
                                             : found.end;
    for (const cell of [found.layout, end, found.areas, found.passed_over, found.doubtful]) {
      row.insertCell().textContent = cell;
    }
    row.addEventListener('click', () => pick(found.layout));
  }
}

function showPicker(layout) {
  const picker = $('picker');
  picker.textContent = '';
  for (const letter of kLayoutLetters) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'layout';
    radio.value = letter;
    radio.checked = letter === layout;
    radio.addEventListener('change', () => pick(letter));
    label.append(radio, ' ' + letter);
    picker.append(label);
  }
}

function pick(layout) {
  started = performance.now();
  for (const radio of document.querySelectorAll('input[name=layout]')) {
    radio.checked = radio.value === layout;
  }
  convert(layout);
}

function convert(layout) {
  requested += 1;
  pending = {id: requested, list: pending ? pending.list : 0, ahead: false, layout, shown: true,
             converted: null, marked: null};
  readBy('converter', 'marker');
  setState('converting');
  showBusy(kPhases.convert);
  markChosen(layout);
  converter.postMessage({type: 'convert', id: requested, layout});
  marker.postMessage({type: 'marks', id: requested, layout});
}

function clearConversion() {
  $('command').textContent = '';
  $('console').textContent = '';
  $('status').textContent = 'Pick a layout to convert the list.';
  $('save').disabled = true;
  $('save-note').textContent = '';
  $('doubts').textContent = '';
  result = null;
  renderRows();
}

function quoted(name) {
  return /^[\w.,+-]+$/.test(name) ? name : '"' + name.replace(/(["\\$`])/g, '\\$1') + '"';
}

// The converter's half: its messages, its exit status and the file to save.
function showConversion(message) {
  $('command').textContent = 'quillon ' + message.layout + ' ' + quoted(list.name) + ' ' +
                             quoted(message.outputName);
  $('console').textContent = message.console;
  const status = $('status');
  status.textContent = 'exit status ' + message.status;
  status.dataset.status = message.status;
  status.className = 'status ' + (message.status === 0 ? 'ok' : 'failed');
  // The file can be saved at once; the marks of the lines may come a little later.
  result = Object.assign({}, message, {marks: null});
  const output = message.output;
  const lines = message.lines.length;
  const save = $('save');
  save.textContent = 'Save ' + message.outputName;
  save.disabled = output.length === 0;
  let note = '';
  if (output.length === 0) {
    note = 'The converter wrote no area: there is nothing to save.';
  } else if (message.status !== 0) {
    note = 'The conversion stopped early: the file holds the ' + (lines - 1) +
           ' areas written before it stopped, as the command line leaves it.';
  }
  $('save-note').textContent = note;
  document.body.dataset.savedAfter = ((performance.now() - started) / 1000).toFixed(3);
}

// Both halves: the lines, each beside its record.
function converted(conversion, marked) {
  const message = Object.assign({}, conversion, {marks: marked.marks});
  result = message;
  showBusy(null);

  outputLines = message.lines;
  const marks = message.marks.marks;
  recordOfLine = new Int32Array(marks.length);
  let records = 0;
  for (let i = 0; i < marks.length; ++i) {
    recordOfLine[i] = (marks[i] & 0x0f) === 2 ? records++ : -1;
  }

  showDoubts(message.layout);
  const seconds = (performance.now() - started) / 1000;
  document.body.dataset.seconds = seconds.toFixed(3);
  document.body.dataset.convertSeconds = conversion.seconds.toFixed(3);
  document.body.dataset.marksSeconds = marked.seconds.toFixed(3);
  setState('done');
  renderRows();
}

// The probe's doubts about the chosen layout, each kind with the first lines it names.
function showDoubts(layout) {
  const box = $('doubts');
  box.textContent = '';
  const found = facts.layouts.find((l) => l.layout === layout);
  if (!found || found.doubts.length === 0) {
    box.textContent = 'The probe has no doubt about the lines in layout ' + layout + '.';
    return;
  }
  const heading = document.createElement('p');
  heading.textContent = 'The probe\'s doubts in layout ' + layout + ':';
  box.append(heading);
  const items = document.createElement('ul');
  for (const doubt of found.doubts) {
    const item = document.createElement('li');
    item.dataset.kind = doubt.kind;
    item.dataset.count = doubt.count;
    item.append(doubt.count + ' \u00d7 ' + facts.doubt_words[doubt.kind] + ': line' +
                (doubt.lines.length > 1 ? 's ' : ' '));
    doubt.lines.forEach((number, i) => {
      if (i > 0) item.append(', ');
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = number;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        goToLine(number);
      });
      item.append(link);
    });
    if (doubt.count > doubt.lines.length) item.append(', \u2026');
    items.append(item);
  }
  box.append(items);
}

function doubtWords(bits) {
  const words = [];
  for (let kind = 0; bits !== 0; ++kind, bits >>>= 1) {
    if (bits & 1) words.push(facts.doubt_words[kind]);
  }
  return words;
}

function saveOutput() {
  if (!result || result.output.length === 0) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([result.output], {type: 'application/octet-stream'}));
  link.download = result.outputName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The list view shows only the rows in view: a spacer gives the scroll bar its length.
function geometry() {
  const box = $('lines');
  const count = result ? result.marks.lines : 0;
  const total = count * kRowHeight;
  const height = Math.min(total, kLargestSpacer);
  const view = box.clientHeight;
  return {box, count, total, height, view, scroll: Math.max(height - view, 0),
          travel: Math.max(total - view, 0)};
}

function renderRows() {
  const g = geometry();
  $('spacer').style.height = g.height + 'px';
  const rows = $('rows');
  rows.textContent = '';
  if (!result) return;
  const top = g.scroll > 0 ? g.box.scrollTop / g.scroll * g.travel : 0;
  const first = Math.floor(top / kRowHeight);
  rows.style.top = (g.box.scrollTop - (top - first * kRowHeight)) + 'px';
  const last = Math.min(g.count, first + Math.ceil(g.view / kRowHeight) + 1);
  const m = result.marks;
  for (let i = first; i < last; ++i) rows.append(row(m, i));
  if (last === g.count && m.endErrorLine > 0) rows.append(endRow(m.endErrorLine));
}

function row(m, i) {
  const element = document.createElement('div');
  const mark = m.marks[i] & 0x0f;
  const bits = m.doubts[i];
  element.className = 'row ' + kMarkClasses[mark] + (bits ? ' doubtful' : '');
  element.dataset.line = i + 1;
  element.dataset.mark = kMarkNames[mark];
  element.dataset.doubts = bits;
  const begin = i === 0 ? 0 : m.ends[i - 1];
  let end = m.ends[i];
  if (end > begin && m.text[end - 1] === 10) --end;
  const words = doubtWords(bits);
  if (m.marks[i] & kPiece) words.push('a piece of a line over 998 bytes');
  if (m.marks[i] & kCutAtZero) {
    words.push('a zero byte ended this line: the bytes after it are lost');
  }
  const markText = kMarkNames[mark];
  if (mark === 3) words.unshift('the format error: the conversion stops at this line');
  const cells = [
    ['no', String(i + 1)],
    ['mark', bits ? 'doubtful ' + markText : markText],
    ['text', shown(m.text.subarray(begin, end))],
    ['rec', recordText(i)],
  ];
  for (const [name, text] of cells) {
    const cell = document.createElement('span');
    cell.className = name;
    cell.textContent = text;
    element.append(cell);
  }
  if (words.length) {
    const why = document.createElement('span');
    why.className = 'why';
    why.textContent = words.join('; ');
    element.append(why);
    element.title = words.join('\n');
  }
  return element;
}

function recordText(i) {
  const record = recordOfLine[i];
  if (record < 0 || record + 1 >= outputLines.length) return '';
  const output = result.output;
  return shown(output.subarray(outputLines[record], outputLines[record + 1] - 2));
}

function endRow(number) {
  const element = document.createElement('div');
  element.className = 'row m-breaks';
  element.dataset.line = number;
  element.dataset.mark = 'breaks';
  element.append(Object.assign(document.createElement('span'), {className: 'no',
                                                                textContent: String(number)}),
                 Object.assign(document.createElement('span'), {className: 'mark',
                                                                textContent: 'breaks'}),
                 Object.assign(document.createElement('span'), {className: 'text',
                   textContent: '(the end of the list)'}),
                 Object.assign(document.createElement('span'), {className: 'rec'}),
                 Object.assign(document.createElement('span'), {className: 'why',
                   textContent: 'the format error: the last tag has no description line'}));
  return element;
}

function goToLine(number) {
  const g = geometry();
  if (!result || g.count === 0) return;
  const line = Math.min(Math.max(1, number), g.count);
  const top = Math.max(0, (line - 1) * kRowHeight - g.view / 3);
  g.box.scrollTop = g.travel > 0 ? Math.min(top, g.travel) / g.travel * g.scroll : 0;
  renderRows();
  const element = $('rows').querySelector('[data-line="' + line + '"]');
  if (element) {
    element.classList.add('sought');
    setTimeout(() => element.classList.remove('sought'), 1500);
  }
}

function wire() {
  $('file').addEventListener('change', (event) => openList(event.target.files[0]));
  $('paste-open').addEventListener('click', () => {
    $('paste').hidden = !$('paste').hidden;
    if (!$('paste').hidden) $('paste-text').focus();
  });
  $('paste-convert').addEventListener('click', () => {
    const text = $('paste-text').value;
    openList(new File([text], 'pasted.lst'));
  });
  $('save').addEventListener('click', saveOutput);
  $('lines').addEventListener('scroll', () => requestAnimationFrame(renderRows));
  window.addEventListener('resize', () => renderRows());
  $('goto').addEventListener('change', (event) => goToLine(Number(event.target.value)));
  $('report-box').addEventListener('toggle', () => {
    if ($('report-box').open && list && !$('report').textContent) {
      $('report').textContent = 'Probing\u2026';
      prober.postMessage({type: 'report'});
    }
  });
  // A list dropped anywhere on the page is opened.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) openList(event.dataTransfer.files[0]);
  });
}

wire();
startWorkers();

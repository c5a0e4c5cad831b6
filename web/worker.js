// The page's worker: it owns the WebAssembly bench (src/web), runs its commands as the page
// asks and its steps between them, and hands the page a frame of the field whenever the page
// asks for the next one, so that the field reaches the screen at the display's rate.
'use strict';

importScripts('tessaline-page.js');

const kOpenPath = '/open.tess';
const kSavePath = '/save.tess';
// A run gives the worker back to its messages after this many milliseconds of steps, so that
// Stop, edits and frame requests are taken between two passes, as the window's loop does.
const kRunSliceMs = 8;

let core = null;
let api = null;
let bench = 0;
let frameAsked = false;
let runScheduled = false;

function bindApi(module) {
  const c = (name, result, args) => module.cwrap(name, result, args);
  return {
    create: c('tess_create', 'number', ['string']),
    separator: c('tess_separator', 'number', ['number']),
    quantityName: c('tess_quantity_name', 'string', ['number']),
    quantityCaption: c('tess_quantity_caption', 'string', ['number', 'number']),
    quantityKind: c('tess_quantity_kind', 'number', ['number']),
    structureName: c('tess_structure_name', 'string', ['number', 'number']),
    look: c('tess_look', 'number', ['number']),
    lookCaption: c('tess_look_caption', 'string', ['number']),
    lookCancel: c('tess_look_cancel', 'number', ['number']),
    lookEnabled: c('tess_look_enabled', 'number', ['number']),
    lookLamp: c('tess_look_lamp', 'number', ['number', 'number']),
    text: c('tess_text', 'string', ['number', 'number']),
    setText: c('tess_set_text', null, ['number', 'number', 'string']),
    takeTableShown: c('tess_take_table_shown', 'number', ['number']),
    setOptions: c('tess_set_options', null, ['number', 'number', 'number', 'number', 'number', 'number']),
    go: c('tess_go', null, ['number']),
    stopped: c('tess_stopped', 'number', ['number']),
    run: c('tess_run', 'number', ['number', 'number', 'number']),
    benchSteps: c('tess_bench_steps', 'number', ['number', 'number']),
    refresh: c('tess_refresh', 'number', ['number']),
    newDiff: c('tess_new_diff', 'number', ['number']),
    open: c('tess_open', 'number', ['number', 'string']),
    save: c('tess_save', 'number', ['number', 'string']),
    message: c('tess_message', 'string', ['number']),
    badEdit: c('tess_bad_edit', 'number', ['number']),
    timeText: c('tess_time_text', 'string', ['number']),
    stepCount: c('tess_step_count', 'number', ['number']),
    takeFrame: c('tess_take_frame', 'number', ['number']),
    frameNow: c('tess_frame', 'number', ['number']),
    fieldWidth: c('tess_field_width', 'number', []),
    fieldHeight: c('tess_field_height', 'number', []),
    record: c('tess_record', 'number', ['number']),
    recordSize: c('tess_record_size', 'number', []),
  };
}

// What the page builds its controls from: the table's quantities, the Structures' names,
// the looks of the run controls and the field's size.
function layout() {
  const quantities = [];
  for (let q = 0; q < 8; ++q) {
    quantities.push({ name: api.quantityName(q), caption: api.quantityCaption(bench, q),
                      kind: api.quantityKind(q) });
  }
  const structures = [];
  for (let s = 0; s < 10; ++s) structures.push(api.structureName(bench, s));
  const looks = [];
  for (let l = 0; l < 3; ++l) {
    looks.push({ caption: api.lookCaption(l), cancel: !!api.lookCancel(l),
                 enabled: !!api.lookEnabled(l), red: api.lookLamp(l, 0), lime: api.lookLamp(l, 1) });
  }
  return { quantities, structures, looks, separator: String.fromCharCode(api.separator(bench)),
           width: api.fieldWidth(), height: api.fieldHeight(), recordSize: api.recordSize() };
}

// The state the page shows after a command: the look, LTime, the step count, the edits'
// texts when a command wrote them, and the message of a command that failed.
function report(extra) {
  const message = { type: 'state', look: api.look(bench), time: api.timeText(bench),
                    steps: api.stepCount(bench), error: api.message(bench),
                    badEdit: api.badEdit(bench), ...extra };
  if (api.takeTableShown(bench)) {
    message.texts = [];
    for (let e = 0; e < 57; ++e) message.texts.push(api.text(bench, e));
  }
  postMessage(message);
  sendFrame();
}

function postFrame(pointer, flushed) {
  const size = api.fieldWidth() * api.fieldHeight() * 4;
  const pixels = core.HEAPU8.slice(pointer, pointer + size).buffer;
  postMessage({ type: 'frame', pixels, time: api.timeText(bench), steps: api.stepCount(bench),
                flushed }, [pixels]);
}

function sendFrame() {
  if (!frameAsked) return;
  const pointer = api.takeFrame(bench);
  if (pointer === 0) return;
  frameAsked = false;
  postFrame(pointer, false);
}

// A zero-delay turn of the worker's event loop: setTimeout would wait 4 ms once nested.
const turn = new MessageChannel();
turn.port1.onmessage = runSlice;
function scheduleRun() {
  if (runScheduled) return;
  runScheduled = true;
  turn.port2.postMessage(null);
}

function runSlice() {
  runScheduled = false;
  if (api.stopped(bench)) return;
  api.run(bench, Number.MAX_SAFE_INTEGER, kRunSliceMs);
  if (api.stopped(bench)) {
    report({});  // the run has ended by an error; the look is the stopped one
  } else {
    sendFrame();
    scheduleRun();
  }
}

function recordBytes() {
  const pointer = api.record(bench);
  return core.HEAPU8.slice(pointer, pointer + api.recordSize());
}

function openBytes(bytes) {
  if (bytes === null) return api.open(bench, '');
  core.FS.writeFile(kOpenPath, bytes);
  try {
    return api.open(bench, kOpenPath);
  } finally {
    core.FS.unlink(kOpenPath);
  }
}

const commands = {
  text(m) { api.setText(bench, m.edit, m.text); },
  options(m) { api.setOptions(bench, m.structure, m.form, m.brake, m.scale, m.showTime ? 1 : 0); },
  frame() { frameAsked = true; sendFrame(); },
  flush() { postFrame(api.frameNow(bench), true); },
  go() {
    api.go(bench);
    report({});
    if (!api.stopped(bench)) scheduleRun();
  },
  refresh() { api.refresh(bench); report({}); },
  open(m) { openBytes(m.bytes); report({ opened: true }); },
  newDiff() { api.newDiff(bench); report({}); },
  save() {
    let bytes = null;
    if (api.save(bench, kSavePath)) {
      bytes = core.FS.readFile(kSavePath);
      core.FS.unlink(kSavePath);
    }
    report({ saved: bytes });
  },
  link() { postMessage({ type: 'link', record: recordBytes() }); },
  // The timing hook: exactly m.steps steps with their plots, and the milliseconds they took.
  bench(m) {
    const start = performance.now();
    const done = api.benchSteps(bench, m.steps);
    report({ benched: { steps: done, ms: performance.now() - start } });
  },
};

onmessage = (event) => {
  const m = event.data;
  if (m.cmd === 'start') {
    TessalinePage().then((module) => {
      core = module;
      api = bindApi(module);
      bench = api.create(m.language);
      postMessage({ type: 'ready', layout: layout() });
      report({});
    }).catch((error) => postMessage({ type: 'failed', text: String(error) }));
    return;
  }
  if (api !== null) commands[m.cmd](m);
};

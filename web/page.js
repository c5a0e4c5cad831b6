// The page: it shows the window's controls, sends what the user does to the worker, which
// owns the bench, and draws what the worker hands back. Nothing of the model is computed here.
'use strict';

// The seven pages of the parameter table, as the window's layout has them: the caption, and
// the colours of the labels of A and B, of C and of D (null: the page font); the last page
// shows A and B white on black.
const kPages = [
  { caption: 'G1', ab: '#008000', c: '#008000', d: '#008000' },
  { caption: 'R2', ab: '#800000', c: '#800000', d: '#800080' },
  { caption: 'B3', ab: '#0000ff', c: '#0000ff', d: '#0000ff' },
  { caption: 'G4', ab: '#008000', c: '#008000', d: '#008000' },
  { caption: 'R5', ab: '#800080', c: '#800080', d: '#800080' },
  { caption: 'B6', ab: '#0000ff', c: '#0000ff', d: '#0000ff' },
  { caption: 'W7', ab: '#ffffff', c: null, d: null, inverse: true },
];
const kShownPage = 6;
// The edits of a page stand in three columns (parameters, positions, speeds), each label 16 px
// above its edit.
const kColumnWidth = 96;
const kFirstEditTop = 16;
const kRowHeight = 40;
const kLabelAbove = 16;
const kDifferentEdit = 56;
// The fragment of a link: the record, then the Structure, form, brake and scale buttons.
const kLinkOptions = ['structure', 'form', 'brake', 'scale'];
const kLinkLimits = { structure: 10, form: 4, brake: 5, scale: 7 };
const kBadLinkMessage = 'The link does not hold an experiment.';

const started = performance.now();
const $ = (id) => document.getElementById(id);
const worker = new Worker('worker.js');
const edits = [];  // by the worker's edit number: taon * 8 + quantity, then EditDifferent
let layout = null;
let look = null;
let frameAsked = false;
let badEdit = -1;
let pendingLink = null;
const waiting = { benched: [], flushed: [], state: [] };
const boxQueue = [];
let resolveReady;
const ready = new Promise((resolve) => { resolveReady = resolve; });

function post(cmd, fields) { worker.postMessage({ cmd, ...fields }); }

function checkedValue(name) {
  return Number(document.querySelector(`input[name="${name}"]:checked`).value);
}
function options() {
  return { structure: checkedValue('structure'), form: checkedValue('form'),
           brake: checkedValue('brake'), scale: checkedValue('scale'), showTime: $('ShowTime').checked };
}
function sendOptions() { post('options', options()); }

// ---- The parameter table ----

function buildTable() {
  const tabs = $('Tabs');
  const pages = $('Pages');
  const ranks = [0, 0, 0];
  const places = layout.quantities.map((q) => ({ left: kColumnWidth * q.kind,
                                                 top: kFirstEditTop + kRowHeight * ranks[q.kind]++ }));
  kPages.forEach((row, taon) => {
    const tab = document.createElement('button');
    tab.type = 'button';
    tab.textContent = row.caption;
    tab.setAttribute('role', 'tab');
    tab.tabIndex = -1;
    tab.addEventListener('click', () => showPage(taon));
    tabs.append(tab);
    const page = document.createElement('div');
    page.className = 'page';
    layout.quantities.forEach((q, index) => {
      const label = document.createElement('span');
      label.className = 'caption';
      label.textContent = q.caption + String(taon + 1);
      label.style.left = `${places[index].left}px`;
      label.style.top = `${places[index].top - kLabelAbove}px`;
      const colour = q.kind === 0 ? [row.ab, row.ab, row.c, row.d][index] : null;
      if (colour) {
        label.classList.add('marked');
        label.style.color = colour;
        if (row.inverse && index < 2) label.classList.add('inverse');
      }
      const edit = document.createElement('input');
      edit.className = 'edit';
      edit.id = `Edit${q.name}${taon + 1}`;
      edit.style.left = `${places[index].left}px`;
      edit.style.top = `${places[index].top}px`;
      edit.dataset.edit = String(taon * 8 + index);
      page.append(label, edit);
      edits[taon * 8 + index] = edit;
    });
    pages.append(page);
  });
  edits[kDifferentEdit] = $('EditDifferent');
  edits.forEach((edit, number) => edit.addEventListener('input', () => {
    edit.classList.remove('bad');
    post('text', { edit: number, text: edit.value });
  }));
  showPage(kShownPage);
}

function showPage(shown) {
  [...$('Tabs').children].forEach((tab, i) => tab.setAttribute('aria-selected', String(i === shown)));
  [...$('Pages').children].forEach((page, i) => page.classList.toggle('shown', i === shown));
}

// A text longer than its edit shows its start, sign and first digits.
function fill(edit, text) {
  edit.value = text;
  edit.setSelectionRange(0, 0);
  edit.scrollLeft = 0;
}

// ---- The run controls ----

function showLook(number) {
  look = layout.looks[number];
  $('GoGlyph').textContent = look.cancel ? '\u2716' : '\u2714';
  $('GoGlyph').style.color = look.cancel ? '#c00' : '#080';
  $('GoCaption').textContent = look.caption;
  const hex = (rgb) => `#${rgb.toString(16).padStart(6, '0')}`;
  $('ShapeRed').style.background = hex(look.red);
  $('ShapeLime').style.background = hex(look.lime);
  $('Refresh').disabled = !look.enabled;
  $('Open1').disabled = !look.enabled;
  document.body.dataset.look = String(number);
}

// ---- The message box ----

function showError(text, edit) {
  boxQueue.push({ text, edit });
  if (!$('MessageBox').open) nextBox();
}
function nextBox() {
  const box = boxQueue[0];
  if (!box) return;
  $('MessageText').textContent = box.text;
  $('MessageBox').showModal();
  $('MessageOK').focus();
}
$('MessageBox').addEventListener('close', () => {
  const box = boxQueue.shift();
  // The page of the edit whose text did not convert in front, the cursor in it.
  if (box && box.edit >= 0) {
    const edit = edits[box.edit];
    if (box.edit < kDifferentEdit) showPage(Math.floor(box.edit / 8));
    edit.classList.add('bad');
    edit.focus();
    edit.select();
  }
  nextBox();
});

// ---- What the worker says ----

function drawFrame(pixels) {
  const image = new ImageData(new Uint8ClampedArray(pixels), layout.width, layout.height);
  $('Field').getContext('2d').putImageData(image, 0, 0);
}

function showState(m) {
  showLook(m.look);
  $('LTime').textContent = m.time;
  document.body.dataset.steps = String(m.steps);
  if (m.texts) m.texts.forEach((text, number) => fill(edits[number], text));
  if (m.error) showError(m.error, m.badEdit);
  if (m.saved) download(m.saved);
  if (m.benched) waiting.benched.splice(0).forEach((resolve) => resolve(m.benched));
  waiting.state.splice(0).forEach((resolve) => resolve(m));
}

// A worker or a WebAssembly module that cannot load leaves the page without its bench: said.
const kNoBench = 'The bench could not start in this browser: ';
worker.onerror = (event) => showError(kNoBench + (event.message || 'its worker failed'));

worker.onmessage = (event) => {
  const m = event.data;
  switch (m.type) {
    case 'ready':
      layout = m.layout;
      buildTable();
      break;
    case 'failed':
      showError(kNoBench + m.text);
      break;
    case 'state':
      showState(m);
      if (!ready.settled) {
        ready.settled = true;
        resolveReady();
      }
      break;
    case 'frame':
      frameAsked = false;
      drawFrame(m.pixels);
      $('LTime').textContent = m.time;
      document.body.dataset.steps = String(m.steps);
      if (m.flushed) waiting.flushed.splice(0).forEach((resolve) => resolve());
      break;
    case 'link':
      copyLink(m.record);
      break;
  }
};

// The next frame is asked for once the display has shown the last one.
function animate() {
  if (!frameAsked && layout) {
    frameAsked = true;
    post('frame');
  }
  requestAnimationFrame(animate);
}

// ---- Open and Save ----

function openFile(file) {
  if ($('Open1').disabled) return;
  if (file === null) {
    post('open', { bytes: null });
    return;
  }
  file.arrayBuffer().then((buffer) => post('open', { bytes: new Uint8Array(buffer) }));
}

function download(bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = 'tessaline.tess';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// ---- Links ----

function toBase64Url(bytes) {
  let binary = '';
  bytes.forEach((b) => { binary += String.fromCharCode(b); });
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
  try {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

function copyLink(record) {
  const chosen = options();
  const bytes = new Uint8Array(layout.recordSize + kLinkOptions.length);
  bytes.set(record);
  kLinkOptions.forEach((name, k) => { bytes[layout.recordSize + k] = chosen[name]; });
  const address = `${location.href.split('#')[0]}#${toBase64Url(bytes)}`;
  history.replaceState(null, '', address);
  if (navigator.clipboard) navigator.clipboard.writeText(address).catch(() => {});
}

// The experiment of the address's fragment: its options selected, then its record opened as
// Open opens a file, with Open's refusals.
function openLink(fragment) {
  const bytes = fromBase64Url(fragment);
  if (bytes === null || bytes.length !== layout.recordSize + kLinkOptions.length ||
      kLinkOptions.some((name, k) => bytes[layout.recordSize + k] >= kLinkLimits[name])) {
    showError(kBadLinkMessage, -1);
    return;
  }
  kLinkOptions.forEach((name, k) => {
    document.querySelector(`input[name="${name}"][value="${bytes[layout.recordSize + k]}"]`).checked = true;
  });
  sendOptions();
  post('open', { bytes: bytes.slice(0, layout.recordSize) });
}

// ---- The user's input ----

function clickGo() { $('Go').click(); }

function wire() {
  document.querySelectorAll('input[type="radio"], #ShowTime').forEach((input) =>
    input.addEventListener('change', sendOptions));
  $('Go').addEventListener('click', () => post('go'));
  $('Refresh').addEventListener('click', () => post('refresh'));
  $('NewDiff').addEventListener('click', () => post('newDiff'));
  const menu = $('File1');
  menu.querySelector('.menu-title').addEventListener('click', () => menu.classList.toggle('open'));
  menu.querySelectorAll('.menu-items button').forEach((item) =>
    item.addEventListener('click', () => menu.classList.remove('open')));
  $('Open1').addEventListener('click', () => $('OpenDialog').click());
  $('OpenDialog').addEventListener('change', () => {
    const file = $('OpenDialog').files[0] || null;
    $('OpenDialog').value = '';
    openFile(file);
  });
  $('OpenDialog').addEventListener('cancel', () => openFile(null));
  $('Save1').addEventListener('click', () => post('save'));
  $('CopyLink').addEventListener('click', () => post('link'));
  // A page cannot close its tab; Exit stops the run, as closing the window does.
  $('Exit1').addEventListener('click', () => {
    if (look && look.cancel) clickGo();
    window.close();
  });
  document.addEventListener('keydown', (event) => {
    if ($('MessageBox').open) return;
    if (event.key === 'Enter') {
      // A push button with the focus takes Enter itself; otherwise Enter is Go's while it
      // starts a run.
      if (document.activeElement instanceof HTMLButtonElement) return;
      event.preventDefault();
      if (look && !look.cancel) clickGo();
    } else if (event.key === 'Escape') {
      if (look && look.cancel) {
        event.preventDefault();
        clickGo();
      }
    } else if (event.key === 'F3') {
      event.preventDefault();
      if (!$('Open1').disabled) $('Open1').click();
    } else if (event.key === 'F2') {
      event.preventDefault();
    } else if (event.altKey && (event.key === 'x' || event.key === 'X')) {
      event.preventDefault();
      $('Exit1').click();
    }
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
}

// ---- Hooks for tests and timings ----

window.tessaline = {
  ready,
  startupMs: null,
  // Exactly n steps in the worker; resolves to the steps done and the milliseconds they took.
  benchSteps(n) {
    return new Promise((resolve) => { waiting.benched.push(resolve); post('bench', { steps: n }); });
  },
  // Resolves once the canvas shows the field as the worker holds it now.
  flush() {
    return new Promise((resolve) => { waiting.flushed.push(resolve); post('flush'); });
  },
  // Resolves with the worker's next report of its state.
  nextState() { return new Promise((resolve) => { waiting.state.push(resolve); }); },
};

wire();
post('start', { language: navigator.language });
ready.then(() => {
  sendOptions();
  window.tessaline.startupMs = performance.now() - started;
  if (location.hash.length > 1) {
    pendingLink = location.hash.slice(1);
    openLink(pendingLink);
  }
  requestAnimationFrame(animate);
});

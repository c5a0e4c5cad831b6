// The web page in Debian's chromium, headless, driven as a person would: its field, Save, the
// table's refusals, Open's refusals and links, judged against the native tessaline-run and
// the window's messages. scripts/web-page-test.sh runs it with SITE (build-web/site), RUNNER
// (the native tessaline-run) and PUPPETEER (puppeteer-core's folder) set.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { inflateSync } from 'node:zlib';

const site = process.env.SITE;
const runner = process.env.RUNNER;
const puppeteer = createRequire(import.meta.url)(process.env.PUPPETEER);
const scratch = mkdtempSync(join(tmpdir(), 'tessaline-page-'));

const kWidth = 493;
const kHeight = 526;
const kStructures = { TableOfData: 0, Rocket: 1, BaronM: 6, Sling1: 4 };
const kConsoleErrors = [];
let server;
let origin;
let browser;

// ---- The page served on a free port of 127.0.0.1 ----

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm' };
function serve() {
  return new Promise((resolve) => {
    server = createServer((request, response) => {
      const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/$/, '/index.html');
      const path = join(site, name);
      if (name.includes('..') || !existsSync(path) || !statSync(path).isFile()) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': kTypes[extname(path)] || 'application/octet-stream' });
      response.end(readFileSync(path));
    });
    server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/`));
  });
}

// ---- A PNG's pixels, through Node's zlib alone ----

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// RGBA bytes of an 8-bit RGB or RGBA PNG without interlace.
function decodePng(file) {
  const bytes = readFileSync(file);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'an 8-bit PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels && body[12] === 0, 'an RGB or RGBA PNG without interlace');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    rows.copy(rgba, p * 4, p * channels, p * channels + 3);
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 0xff;
  }
  return { width, height, rgba };
}

function nativeRun(args) {
  execFileSync(runner, ['--quiet', ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
}

// ---- The page ----

async function openPage(address = origin, language = 'en-US') {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') kConsoleErrors.push(`${address}: ${message.text()}`);
  });
  page.on('pageerror', (error) => kConsoleErrors.push(`${address}: ${error.message}`));
  // The user's language, as the browser's settings would give it.
  await page.evaluateOnNewDocument((name) => {
    Object.defineProperty(navigator, 'language', { get: () => name });
  }, language);
  await page.goto(address, { waitUntil: 'load' });
  await page.evaluate(() => window.tessaline.ready);
  return page;
}

async function canvasPixels(page) {
  await page.evaluate(() => window.tessaline.flush());
  const pixels = await page.evaluate(() => {
    const data = document.getElementById('Field').getContext('2d').getImageData(0, 0, 493, 526).data;
    let binary = '';
    for (let i = 0; i < data.length; ++i) binary += String.fromCharCode(data[i]);
    return btoa(binary);
  });
  return Buffer.from(pixels, 'base64');
}

async function choose(page, name, value) {
  await page.click(`input[name="${name}"][value="${value}"]`);
}

async function messageShown(page) {
  await page.waitForSelector('#MessageBox[open]', { timeout: 10000 });
  const text = await page.$eval('#MessageText', (e) => e.textContent);
  await page.click('#MessageOK');
  return text;
}

async function noMessage(page) {
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  return page.$eval('#MessageBox', (e) => !e.open);
}

async function tableTexts(page) {
  return page.$$eval('#Pages input, #EditDifferent', (inputs) => inputs.map((i) => i.value));
}

// A run as a person makes one: the Structure, Refresh, ShowTime, Go, a moment, Stop. Returns
// the step count that LTime shows.
async function runByHand(page, { structure, scale, brake }) {
  await choose(page, 'structure', kStructures[structure]);
  await choose(page, 'scale', scale - 1);
  await choose(page, 'brake', brake - 1);
  await page.click('#Refresh');
  await page.click('#ShowTime');
  await page.click('#Go');
  await page.waitForFunction(() => document.getElementById('GoCaption').textContent === 'Stop');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 250)));
  await page.keyboard.press('Escape');  // Esc stops, as in the window
  await page.waitForFunction(() => document.getElementById('GoCaption').textContent === 'Go');
  await page.evaluate(() => window.tessaline.flush());
  return Number(await page.$eval('#LTime', (e) => e.textContent));
}

async function download(page, click) {
  const folder = mkdtempSync(join(scratch, 'download-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await click();
  for (let k = 0; k < 200; ++k) {
    const files = readdirSync(folder).filter((f) => !f.endsWith('.crdownload'));
    if (files.length > 0) return readFileSync(join(folder, files[0]));
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('no download');
}

before(async () => {
  origin = await serve();
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  const start = Date.now();
  const page = await openPage();
  const startup = await page.evaluate(() => window.tessaline.startupMs);
  console.log(`start-up: ${Math.round(startup)} ms in the page, ${Date.now() - start} ms with the tab`);
  await page.close();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The runs: the canvas after the steps counted on the page against the native runner's
// picture of the same steps; Save against the runner's record of the start; the link.
const kRuns = [
  { structure: 'Rocket', scale: 1, brake: 1 },
  { structure: 'BaronM', scale: 3, brake: 4 },
];
for (const run of kRuns) {
  test(`${run.structure} at Sc${run.scale}, brake ${run.brake}: the field, Save and the link`, async () => {
    const page = await openPage();
    const steps = await runByHand(page, run);
    assert.ok(steps > 0, 'LTime counts the steps');
    assert.equal(Number(await page.evaluate(() => document.body.dataset.steps)), steps);
    const pixels = await canvasPixels(page);

    const png = join(scratch, `${run.structure}.png`);
    const start = join(scratch, `${run.structure}.tess`);
    nativeRun(['--preset', run.structure, '--brake', String(run.brake), '--steps', String(steps),
               '--png', png, '--scale', String(run.scale)]);
    nativeRun(['--preset', run.structure, '--steps', '0', '--out', start]);
    const native = decodePng(png);
    assert.deepEqual([native.width, native.height], [kWidth, kHeight]);
    assert.ok(pixels.equals(native.rgba), `the canvas after ${steps} steps is the runner's picture`);

    // Save writes the initial conditions of the last Refresh, as the window's does.
    const saved = await download(page, async () => {
      await page.click('.menu-title');
      await page.click('#Save1');
    });
    assert.ok(saved.equals(readFileSync(start)), 'Save gives the record of the start');

    await page.click('.menu-title');
    await page.click('#CopyLink');
    await page.waitForFunction(() => location.hash.length > 1);
    const link = page.url();
    const texts = await tableTexts(page);
    await page.close();

    const opened = await openPage(link);
    assert.ok(await noMessage(opened));
    assert.equal(await opened.$eval(`input[name="structure"][value="${kStructures[run.structure]}"]`,
                                    (e) => e.checked), true);
    assert.equal(await opened.$eval(`input[name="scale"][value="${run.scale - 1}"]`, (e) => e.checked), true);
    assert.equal(await opened.$eval(`input[name="brake"][value="${run.brake - 1}"]`, (e) => e.checked), true);
    assert.deepEqual(await tableTexts(opened), texts);
    const benched = await opened.evaluate((n) => window.tessaline.benchSteps(n), steps);
    assert.equal(benched.steps, steps);
    assert.ok((await canvasPixels(opened)).equals(native.rgba), 'the link gives the same pixels');
    await opened.close();
  });
}

// The table's number text follows the page's locale, and refuses a text as the window does.
const kEdits = [
  { language: 'en-US', different: '0.0005', text: '0,5', message: "'0,5' is not a valid floating point value." },
  { language: 'de-DE', different: '0,0005', text: '0.5', message: "'0.5' is not a valid floating point value." },
  { language: 'de-DE', different: '0,0005', text: '1e5000', message: "'1e5000' is not a valid floating point value." },
  { language: 'de-DE', different: '0,0005', text: ' 0,5 ', message: null },
];
for (const row of kEdits) {
  test(`${row.language}: EditA1 holding '${row.text}' and Refresh under TableOfData`, async () => {
    const page = await openPage(origin, row.language);
    assert.equal(await page.$eval('#EditDifferent', (e) => e.value), row.different);
    await page.click('#Tabs button:first-child');
    await page.click('#EditA1', { clickCount: 3 });
    await page.keyboard.type(row.text);
    await page.click('#Refresh');
    if (row.message === null) {
      assert.ok(await noMessage(page));
      assert.equal(await page.$eval('#EditA1', (e) => e.value), '0,5');
    } else {
      assert.equal(await messageShown(page), row.message);
      // The box closed, the page of the edit in front and the cursor in it.
      await page.waitForFunction(() => document.activeElement.id === 'EditA1', { timeout: 5000 });
      assert.equal(await page.$eval('#EditA1', (e) => e.value), row.text);
    }
    await page.close();
  });
}

// Open's refusals, by the file picker and by a file dropped on the page; and links that hold
// no experiment, or one that Open refuses.
function truncatedFile() {
  const file = join(scratch, 'short.tess');
  nativeRun(['--preset', 'Rocket', '--steps', '0', '--out', file]);
  writeFileSync(file, readFileSync(file).subarray(0, 575));
  return file;
}

test('Open of a truncated file, picked or dropped, says so and changes nothing', async () => {
  const file = truncatedFile();
  const page = await openPage();
  const before = await tableTexts(page);
  const [chooser] = await Promise.all([page.waitForFileChooser(),
    page.click('.menu-title').then(() => page.click('#Open1'))]);
  await chooser.accept([file]);
  assert.equal(await messageShown(page), 'Read beyond end of file.');
  const bytes = [...readFileSync(file)];
  await page.evaluate((content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], 'short.tess'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  assert.equal(await messageShown(page), 'Read beyond end of file.');
  assert.deepEqual(await tableTexts(page), before);
  await page.close();
});

function linkOf(record, options) {
  return `${origin}#${Buffer.concat([record, Buffer.from(options)]).toString('base64url')}`;
}

test('a link that holds no experiment says so and loads nothing; one Open refuses gives its message', async () => {
  const fresh = await openPage();
  const startUp = await tableTexts(fresh);
  await fresh.close();

  const record = Buffer.alloc(576);
  const damaged = [
    `${origin}#not*base64`,
    linkOf(record, [1, 0, 0]),          // an option short
    linkOf(record, [10, 0, 0, 0]),      // no such Structure
  ];
  for (const address of damaged) {
    const page = await openPage(address);
    assert.equal(await messageShown(page), 'The link does not hold an experiment.', address);
    assert.deepEqual(await tableTexts(page), startUp, address);
    await page.close();
  }

  // A1 infinite, the 80-bit infinity's 10 bytes, under TableOfData: the table shows INF and
  // TableOfData's load refuses that text, as Open of such a file does.
  Buffer.from([0, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x7f]).copy(record, 0);
  const page = await openPage(linkOf(record, [0, 0, 0, 0]));
  assert.equal(await messageShown(page), "'INF' is not a valid floating point value.");
  assert.equal(await page.$eval('#EditA1', (e) => e.value), 'INF');
  await page.close();
});

test('no console errors on any page', () => {
  assert.deepEqual(kConsoleErrors, []);
});

// Rocket's steps per second in the web page's worker, in Debian's chromium, headless, through
// the page's timing hook: printed as one number. Run by bench/web_bench.sh, which serves the
// page and gives ORIGIN, STEPS and PUPPETEER.
import { createRequire } from 'node:module';

const puppeteer = createRequire(import.meta.url)(process.env.PUPPETEER);
const steps = Number(process.env.STEPS);
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
try {
  const page = await browser.newPage();
  await page.goto(process.env.ORIGIN);
  await page.evaluate(() => window.tessaline.ready);
  await page.click('input[name="structure"][value="1"]');  // Rocket
  await page.click('#Refresh');
  const { ms } = await page.evaluate((n) => window.tessaline.benchSteps(n), steps);
  console.log(Math.round(steps / (ms / 1000)));
} finally {
  await browser.close();
}

// The web page's picture for the README (docs/screenshots/web-page.png): Rocket at its
// start-up scale run for about three seconds in Debian's chromium, headless. Run by
// scripts/web-screenshot.sh, which serves build-web/site/ and gives ORIGIN, OUT and PUPPETEER.
import { createRequire } from 'node:module';

const puppeteer = createRequire(import.meta.url)(process.env.PUPPETEER);
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 560 });
  await page.goto(process.env.ORIGIN);
  await page.evaluate(() => window.tessaline.ready);
  await page.click('input[name="structure"][value="1"]');  // Rocket
  await page.click('#Refresh');
  await page.click('#ShowTime');
  await page.click('#Go');
  await new Promise((resolve) => setTimeout(resolve, 3000));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('GoCaption').textContent === 'Go');
  await page.evaluate(() => window.tessaline.flush());
  await page.screenshot({ path: process.env.OUT });
} finally {
  await browser.close();
}

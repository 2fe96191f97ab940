import { startSite, openProgram, pause } from './lib/site.mjs';
const site = await startSite();
const context = await site.browser.createBrowserContext();
const page = await openProgram(site, 'diagnose', { context });
page.on('console', (m) => console.log('console:', m.type(), m.text()));
await page.keyboard.type('Abc', { delay: 50 });
await pause(1500);
await page.reload();
await page.waitForFunction(() => performance.getEntriesByName('first-picture').length > 0);
console.log('resume hidden', await page.$eval('#resume', (e) => e.hidden));
console.log(await page.evaluate(() => localStorage.getItem('diagnose.run')));
await page.click('#resume');
for (let i = 0; i < 6; i++) {
  await pause(500);
  console.log(await page.evaluate(() => [window.webTest.phases().join(), document.getElementById('status').textContent]));
}
console.log(page.problems);
await page.screenshot({ path: '/tmp/share_c.png' });
await site.close();

import { startSite, openProgram, pause } from './lib/site.mjs';
const site = await startSite();
const page = await openProgram(site, 'diagnose', { plain: true });
await page.keyboard.type('Ab'); await pause(300);
console.log(await page.evaluate(() => {
  const r = (id) => { const b = document.getElementById(id)?.getBoundingClientRect(); return b && [b.x, b.y, b.width, b.height].map((v) => v.toFixed(2)).join(' '); };
  return { header: document.querySelector('header').getBoundingClientRect().height, screen: r('screen'), cursor: r('cursor'), stage: r('stage'), offsetTop: document.getElementById('screen').offsetTop, footer: document.querySelector('footer').getBoundingClientRect().height };
}));
await page.screenshot({ path: '/tmp/share_hdr.png', clip: { x: 0, y: 0, width: 1300, height: 120 } });
await site.close();

// The headless browser for the page tests, driven through puppeteer-core:
// Chromium (over the DevTools protocol) or, with SUITE_BROWSER=firefox,
// Firefox (over WebDriver BiDi). Both are Debian's, never downloaded.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

// The engine the tests run in: 'chromium' (the default) or 'firefox'.
export const engine = process.env.SUITE_BROWSER === 'firefox' ? 'firefox' : 'chromium';

function onPath(names, what) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error(`no ${what} found: install the package ${what === 'Firefox' ? 'firefox-esr' : 'chromium'} or set ${what.toUpperCase()}`);
}

// The browser to drive: $CHROMIUM, else chromium on PATH.
export function findChromium() {
  return process.env.CHROMIUM || onPath(['chromium', 'chromium-browser', 'google-chrome'], 'Chromium');
}

// $FIREFOX, else firefox-esr (or firefox) on PATH.
export function findFirefox() {
  return process.env.FIREFOX || onPath(['firefox-esr', 'firefox'], 'Firefox');
}

function chromiumOptions(profile, reducedMotion) {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required',
    // A container's small /dev/shm would crash the renderer.
    '--disable-dev-shm-usage',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  if (reducedMotion) args.push('--force-prefers-reduced-motion');
  return { executablePath: findChromium(), args, headless: true };
}

function firefoxOptions(profile, downloads, reducedMotion) {
  return {
    browser: 'firefox',
    executablePath: findFirefox(),
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: {
      // Sound without a click first, as Chromium's autoplay switch gives.
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
      // Without a sound device (a container) Firefox's audio never runs:
      // its mock output lets it run silently, as Chromium's does.
      'media.cubeb.force_mock_context': true,
      // No updates, reports or first-run pages in the middle of a test.
      'app.update.enabled': false,
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false,
      // The page's clipboard reads without the paste prompt that only a
      // person can answer (BiDi grants no clipboard permission).
      'dom.events.testing.asyncClipboard': true,
      // Downloads go to one folder without asking (BiDi sets none per page).
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.manager.showWhenStarting': false,
      'browser.helperApps.neverAsk.saveToDisk': 'image/png',
      ...(reducedMotion ? { 'ui.prefersReducedMotion': 1 } : {}),
    },
  };
}

// Starts a fresh headless browser with its own profile; close() removes it.
// With `reducedMotion` the system asks its pages for reduced motion, as the
// desktop's setting does (emulating the media feature per page needs the
// DevTools protocol, which Firefox has not).
export async function launch({ reducedMotion = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'web-test-profile-'));
  const downloads = mkdtempSync(join(tmpdir(), 'web-test-downloads-'));
  const removeFolders = () => {
    rmSync(profile, { recursive: true, force: true });
    rmSync(downloads, { recursive: true, force: true });
  };
  let browser;
  try {
    browser = await puppeteer.launch(engine === 'firefox' ? firefoxOptions(profile, downloads, reducedMotion)
      : chromiumOptions(profile, reducedMotion));
  } catch (error) {
    removeFolders();
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      removeFolders();
    }
  };
  // An empty folder that the page's downloads land in from now on.
  browser.downloadFolder = async (page) => {
    for (const file of readdirSync(downloads)) rmSync(join(downloads, file), { recursive: true, force: true });
    if (engine === 'chromium') {
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    }
    return downloads;
  };
  return browser;
}

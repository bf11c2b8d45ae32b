// The page played in a real browser: the machine's Chromium, headless, driven through its
// DevTools protocol, as a phone of 844×390 with a touch screen. A player's first visit from
// the consent screen through the menus to a one-lap race driven with the on-screen controls,
// then the page opened again: the race's pay is still in the store, and the device's tilt
// reaches the game. Given the desktop's pose hash of a race, the page races it too and must
// end with the same hash.
//
//   node tools/web/page-test.mjs URL OUTPUT_DIR   (tools/web/page-check.sh starts the server)
// Prints one line a step, writes screenshots to OUTPUT_DIR, exits 1 naming the step that failed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(join(resolve(process.env.VANTA_WEB_MODULES), 'x.js'));
const puppeteer = require('puppeteer-core');

const [url, out] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const profile = mkdtempSync(join(tmpdir(), 'vanta-page-'));
let browser;
let step = 'starting Chromium';

function check(condition, what) {
    if (!condition) throw new Error(what);
}

async function main() {
    browser = await puppeteer.launch({
        executablePath: process.env.VANTA_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,  // one profile for both visits: IndexedDB lives in it
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
               '--autoplay-policy=no-user-gesture-required'],
    });
    const page = await browser.newPage();
    await page.emulate({
        viewport: { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true },
        userAgent: 'Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
    });
    // What the game hands the browser's audio: the sounds it starts...
    await page.evaluateOnNewDocument(() => {
        // ... and whether the page asked for the whole screen.
        window.vantaFullscreenAsked = 0;
        const full = Element.prototype.requestFullscreen;
        Element.prototype.requestFullscreen = function (...args) {
            window.vantaFullscreenAsked++;
            return full.apply(this, args);
        };
        window.vantaSoundsStarted = 0;
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (...args) {
            window.vantaSoundsStarted++;
            return start.apply(this, args);
        };
    });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));

    const texts = async () => JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._vanta_shown_texts())));
    const status = async () => JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._vanta_status())));
    const shown = async () => (await texts()).map((l) => l.text.trim());
    // The text's centre, in the page's pixels (the canvas may have more pixels than the page).
    const centre = async (l) => {
        const scale = await page.evaluate(() => Module.canvas.clientWidth / Module.canvas.width);
        return { x: (l.x + l.w / 2) * scale, y: (l.y + l.h / 2) * scale };
    };
    // A finger's tap on the shown text (in `row`: the one beside that row's title).
    const tap = async (label, row) => {
        const all = await texts();
        const title = row && all.find((l) => l.text.trim() === row);
        const found = all.filter((l) => l.text.trim() === label && (!title || Math.abs(l.y - title.y) < 3));
        check(found.length, `no "${label}" on screen; shown: ${all.map((l) => l.text.trim()).join(' | ')}`);
        const c = await centre(found[found.length - 1]);
        await page.touchscreen.tap(c.x, c.y);
        await sleep(400);
    };
    const waitFor = async (what, test, seconds) => {
        for (let i = 0; i < seconds * 4; ++i) {
            if (await test()) return;
            await sleep(250);
        }
        throw new Error(`${what} within ${seconds} s; shown: ${(await shown()).join(' | ')}`);
    };
    const loaded = async () => {
        const start = Date.now();
        await page.goto(url);
        await page.waitForFunction('window.vantaFirstFrame', { timeout: 120000 });
        return Date.now() - start;
    };

    step = 'the page loads';
    const firstFrame = await loaded();
    console.log(`the page loads: first frame ${firstFrame} ms after the address was opened`);
    // A page built from other sources plays other races: compare only builds of one commit.
    const version = (await status()).version;
    if (process.env.VANTA_EXPECT_VERSION && version !== process.env.VANTA_EXPECT_VERSION) {
        console.log(`the page is of other sources (${version}, desktop ${process.env.VANTA_EXPECT_VERSION}): ./vanta web builds it anew`);
        return 77;
    }

    step = 'the consent screen shows';
    await waitFor('the consent screen', async () => (await shown()).includes('ACCEPT'), 10);
    check((await shown()).includes('YOUR PRIVACY'), 'the consent screen has no title');
    await page.screenshot({ path: join(out, 'page-consent.png') });
    console.log('the consent screen shows');

    step = 'taps go through the menus';
    await tap('ACCEPT');
    await waitFor('the name box', async () => (await shown()).includes('Type your name'), 10);
    check(await page.evaluate(() => window.vantaFullscreenAsked === 1), 'the first touch did not ask for the whole screen');
    await tap('Type your name');
    await page.keyboard.type('Rider', { delay: 50 });
    await sleep(300);
    await page.keyboard.press('Enter');
    await sleep(300);
    await tap('DONE');
    const before = (await status()).currency;
    await tap('RACE');
    await waitFor('the vehicle select', async () => (await shown()).includes('VEHICLE SELECT'), 10);
    await tap('SELECT');
    await waitFor('the track select', async () => (await shown()).includes('TRACK SELECT'), 10);
    for (const row of ['LAPS', 'LAPS', 'OPPONENTS', 'OPPONENTS']) await tap('-', row);
    await page.screenshot({ path: join(out, 'page-track-select.png') });
    await tap('RACE!');
    await waitFor('the race', async () => (await status()).raceState === 'Racing', 30);
    console.log('taps go through the menus to a race');

    step = 'the race runs with touch controls';
    check((await status()).touchControls === true, 'the player does not drive with the on-screen controls');
    await waitFor('the end of the countdown', async () => (await status()).raceStarted, 20);
    const racing = await status();
    const gas = (await texts()).find((l) => l.text.trim() === 'GAS');
    check(gas, 'no GAS button on screen');
    const g = await centre(gas);
    const throttle = await page.touchscreen.touchStart(g.x, g.y);
    await sleep(2000);
    const moved = await status();
    const distance = Math.hypot(...moved.player.map((v, i) => v - racing.player[i]));
    check(distance > 3, `holding GAS for 2 s moved the player ${distance.toFixed(2)} m`);
    console.log(`the race runs with touch controls: GAS held 2 s moved the player ${distance.toFixed(1)} m`);
    // A second finger on the right arrow while the first holds GAS: the player turns right on
    // the straight after the grid.
    const right = (await texts()).find((l) => l.text.trim() === '>');
    check(right, 'no steering arrow on screen');
    const r = await centre(right);
    const steering = await page.touchscreen.touchStart(r.x, r.y);
    await sleep(1500);
    await page.screenshot({ path: join(out, 'page-race.png') });
    const turned = await status();
    await steering.end();
    await throttle.end();
    check(turned.touches === 2, `two fingers on the screen are ${turned.touches} touches to the game`);
    // Metres to the right (+X) for each metre forward (+Z) while both were held.
    const turn = (turned.player[0] - moved.player[0]) / Math.max(0.1, turned.player[2] - moved.player[2]);
    check(turn > 0.05, `two fingers, GAS and the right arrow, went ${turn.toFixed(3)} m right a metre forward`);
    console.log(`two fingers steer: GAS and the right arrow together went ${turn.toFixed(2)} m right a metre forward`);
    check((await shown()).includes('Rider'), 'the standings do not name the player as typed');
    const sounds = await page.evaluate(() => window.vantaSoundsStarted);
    check(moved.sound && sounds > 0, `the race started no sound in the browser (${sounds} sounds, sound ${moved.sound})`);
    console.log(`the race sounds: ${sounds} sounds started in the browser's audio`);

    step = 'the race pays';
    // The computer finishes the lap: a test's finger cannot steer round the track.
    await page.evaluate(() => Module._vanta_autopilot(1));
    await waitFor('the results', async () => (await shown()).includes('RESULTS'), 240);
    await sleep(1000);
    const paid = (await status()).currency;
    check(paid > before, `the race paid nothing (currency ${before} before, ${paid} after)`);
    await page.screenshot({ path: join(out, 'page-results.png') });
    await waitFor('the store copied to IndexedDB',
                  () => page.evaluate(() => !Module.vantaStore || !Module.vantaStore.busy), 10);
    console.log(`the race pays: currency ${before} -> ${paid}`);

    step = 'the store survives a reload';
    await loaded();
    await sleep(500);
    const again = await status();
    check(again.currency === paid, `after a reload the store holds ${again.currency}, not the ${paid} the race left`);
    console.log(`the store survives a reload: currency ${again.currency}`);

    step = 'tilt reaches the game';
    // A phone in landscape (its top to the left) with its right edge lowered by 20 degrees
    // tilts toward the right: the screen's right is the device's bottom.
    const sensors = await page.createCDPSession();
    await sensors.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 20, gamma: 0 });
    await waitFor('the tilt', async () => Math.abs((await status()).tilt[0] - Math.sin(Math.PI / 9)) < 0.01, 5);
    console.log(`tilt reaches the game: ${(await status()).tilt.map((v) => v.toFixed(2)).join(', ')} g`);
    check(errors.length === 0, `the page reported errors: ${errors.join('; ')}`);

    if (process.env.VANTA_EXPECT_POSE_HASH) {
        step = 'the same race as the desktop\'s';
        // A race asked for by the address, driven by the computer for exact frames, in a
        // browser profile of its own (a store without this test's purchases).
        const context = await browser.createBrowserContext();
        const race = await context.newPage();
        await race.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, isLandscape: true });
        await race.goto(url + '?' + process.env.VANTA_POSE_RACE);
        await race.waitForFunction('window.vantaFramesDone', { timeout: 240000, polling: 500 });
        const hash = JSON.parse(await race.evaluate(() => Module.UTF8ToString(Module._vanta_status()))).poseHash;
        check(hash === process.env.VANTA_EXPECT_POSE_HASH,
              `the page's race ends with pose hash ${hash}, the desktop's with ${process.env.VANTA_EXPECT_POSE_HASH}`);
        console.log(`the same race as the desktop's: ${process.env.VANTA_POSE_RACE}: pose hash ${hash}`);
        await context.close();
    }
}

let code = 0;
try {
    code = (await main()) ?? 0;
    if (code === 0) console.log('page: all steps passed');
} catch (e) {
    console.log(`FAILED: ${step}: ${e.message}`);
    code = 1;
} finally {
    if (browser) await browser.close();
    rmSync(profile, { recursive: true, force: true });
}
process.exit(code);

// What the page costs a player, measured in headless Chromium with software WebGL as a phone
// of 844×390: the time from opening the address to the first frame, and the frame times of a
// race driven by the computer once its countdown is over.
//   node tools/web/page-figures.mjs URL SECONDS SCREENSHOT.png   (bench/page.sh serves the page)
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const require = createRequire(join(resolve(process.env.VANTA_WEB_MODULES), 'x.js'));
const puppeteer = require('puppeteer-core');
const [url, seconds = '20', screenshot = 'page-race.png'] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await puppeteer.launch({
    executablePath: process.env.VANTA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});
try {
    const page = await browser.newPage();
    await page.emulate({
        viewport: { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true },
        userAgent: 'Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
    });
    const status = async () => JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._vanta_status())));
    await page.goto(url);
    await page.waitForFunction('window.vantaFirstFrame', { timeout: 120000 });
    const firstFrame = await page.evaluate(() => window.vantaFirstFrame);
    for (let i = 0; i < 120 && !(await status()).raceStarted; ++i) await sleep(250);
    // The browser's own frame clock, beside the game's time in its frame callback.
    await page.evaluate(() => {
        Module._vanta_clear_frame_times();
        window.vantaGaps = [];
        let last = performance.now();
        const each = (t) => {
            window.vantaGaps.push(t - last);
            last = t;
            requestAnimationFrame(each);
        };
        requestAnimationFrame(each);
    });
    await sleep(Number(seconds) * 1000);
    const s = await status();
    const gaps = (await page.evaluate(() => window.vantaGaps)).slice(1).sort((a, b) => a - b);
    const at = (q) => gaps[Math.floor(q * (gaps.length - 1))].toFixed(1);
    const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
    await page.screenshot({ path: screenshot });
    console.log(`first frame: ${firstFrame.toFixed(0)} ms after the address was opened`);
    console.log(`race: ${s.racers} racers on ${s.scene}, ${s.timedFrames} frames in ${seconds} s (${(1000 / mean).toFixed(1)} fps)`);
    console.log(`frame interval: median ${at(0.5)} ms, 90th percentile ${at(0.9)} ms, 99th ${at(0.99)} ms, mean ${mean.toFixed(1)} ms`);
    console.log(`in the game's frame callback: ${s.tickMs.toFixed(1)} ms a frame, of which ${s.drawMs.toFixed(1)} ms handing the scene and widgets to WebGL`);
    console.log(`screenshot: ${screenshot}`);
} finally {
    await browser.close();
}

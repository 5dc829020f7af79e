// Runs the frame time page (bench.html) in headless Chromium, phone-sized, and prints its
// report. node web/bench.mjs [SECONDS] [PIXEL_RATIO]   (SwiftShader draws on the CPU: the
// numbers say how the game's own work fares, not what a phone's GPU would do; a pixel
// ratio of 3 shows what drawing nine times the pixels costs there.)
import { launch, phone, startServer, tempProfile } from './tests/support.mjs';

const seconds = Number(process.argv[2] || 15);
const ratio = Number(process.argv[3] || 1);
const { server, url } = await startServer();
const context = await launch(tempProfile(), { ...phone, deviceScaleFactor: ratio });
try {
  const page = await context.newPage();
  await page.goto(`${url}bench.html?seconds=${seconds}`);
  await page.waitForFunction(() => window.sushiyaBench, null, { timeout: (seconds + 90) * 1000 });
  const r = await page.evaluate(() => window.sushiyaBench);
  const f = (x) => x.toFixed(2);
  const line = (name, s) => `${name}: ${s.frames} frames, median ${f(s.median)} ms, p95 ${f(s.p95)} ms, ` +
                            `p99 ${f(s.p99)} ms, max ${f(s.max)} ms`;
  console.log(`web bench (Chromium, ${r.viewport[0]}x${r.viewport[1]} at ${ratio}x, ${seconds} s of autoplay; ` +
              `renderer ${r.renderer})`);
  console.log('  ' + line('game work per frame', r.work));
  console.log('  ' + line('frame interval', r.interval));
} finally {
  await context.close();
  server.close();
}

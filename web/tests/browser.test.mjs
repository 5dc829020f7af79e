// The game's page in headless Chromium, in a phone-sized portrait viewport: it starts and
// plays, draws, walks the chef on a touch drag, a mouse drag or the keys, and keeps its save across a reload and a
// new browser process. Needs the built page (scripts/web.sh --no-serve).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { colourCount, decodePng, launch, startServer, state, tempProfile, touchDrag, waitRunning, watchErrors } from './support.mjs';

let server, url;
before(async () => ({ server, url } = await startServer()));
after(() => server && server.close());

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

describe('the page on a phone', () => {
  test('the built-in player starts level 1 on a full-screen canvas that shows the game', async () => {
    const context = await launch(tempProfile());
    try {
      const page = await context.newPage();
      const errors = watchErrors(page);
      await page.goto(url + '?autoplay&new&seed=3');
      await page.waitForFunction(() => window.sushiya && window.sushiya.levelsStarted.includes(1), null,
                                 { timeout: 60000 });
      await waitRunning(page);
      // A few seconds of play: the chef has walked somewhere.
      const start = (await state(page)).player.position;
      await page.waitForFunction((p) => {
        const s = window.sushiya.state();
        return Math.hypot(s.player.position[0] - p[0], s.player.position[2] - p[2]) > 1;
      }, start, { timeout: 30000 });
      const layout = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        return { css: [r.width, r.height], pixels: [c.width, c.height], view: [innerWidth, innerHeight],
                 loadingShown: getComputedStyle(document.getElementById('loading')).display !== 'none' };
      });
      assert.deepEqual(layout.css, layout.view, 'the canvas fills the screen');
      assert.deepEqual(layout.pixels, layout.view, 'the canvas draws at the screen size (device pixel ratio 1)');
      assert.equal(layout.loadingShown, false, 'the loading screen is gone');
      assert.equal(await page.evaluate(() => window.sushiya.loaded), 1, 'the loading bar went to its end');
      const shot = await page.screenshot();
      if (process.env.SUSHIYA_SCREENSHOT) fs.writeFileSync(process.env.SUSHIYA_SCREENSHOT, shot);
      const image = decodePng(shot);
      assert.equal(image.width, 390);
      // The floor, belts, tables, the chef, the money panel: many colours. A blank or
      // one-colour canvas (no WebGL, a failed shader) has one or two.
      assert.ok(colourCount(image) >= 8, `the screenshot has ${colourCount(image)} colours`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  // Each way of steering: press, hold for `holdMs` while the chef walks, release.
  const steering = [
    {
      name: 'a touch drag (the floating joystick)',
      press: (page, context) => touchDrag(page, context, 195, 620, 90),
    },
    {
      name: 'a mouse drag',
      async press(page) {
        await page.mouse.move(195, 620);
        await page.mouse.down();
        await page.mouse.move(195, 530, { steps: 9 });
        return async () => page.mouse.up();
      },
    },
    {
      name: 'the W key',
      async press(page) {
        await page.keyboard.down('w');
        return async () => page.keyboard.up('w');
      },
    },
  ];

  for (const way of steering) {
    test(`${way.name} walks the chef, and letting go stops it`, async () => {
      const context = await launch(tempProfile());
      try {
        const page = await context.newPage();
        const errors = watchErrors(page);
        await page.goto(url + '?new&seed=3');
        await waitRunning(page);
        await page.waitForTimeout(500);
        const before = (await state(page)).player.position;
        const release = await way.press(page, context);
        await page.waitForTimeout(1500);
        const during = (await state(page)).player.position;
        await release();
        await page.waitForTimeout(500);
        const released = (await state(page)).player.position;
        await page.waitForTimeout(500);
        const later = (await state(page)).player.position;
        assert.ok(distance(before, during) > 1, `the chef walked ${distance(before, during).toFixed(2)} m`);
        assert.ok(distance(released, later) < 0.05, 'the chef stops when let go');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test('an idle game writes nothing to IndexedDB; a playing one at most a few times a second', async () => {
    const context = await launch(tempProfile());
    try {
      const page = await context.newPage();
      await page.goto(url + '?new&seed=3');
      await waitRunning(page);
      await page.waitForTimeout(1500);
      const idleFrom = await page.evaluate(() => window.sushiya.saves);
      await page.waitForTimeout(2000);
      assert.equal(await page.evaluate(() => window.sushiya.saves), idleFrom, 'no saves while nothing changes');
      // Walking from the start makes the game write to its store.
      const walkFrom = await page.evaluate(() => window.sushiya.saves);
      await page.keyboard.down('w');
      await page.waitForTimeout(3000);
      await page.keyboard.up('w');
      const saves = (await page.evaluate(() => window.sushiya.saves)) - walkFrom;
      assert.ok(saves >= 1 && saves <= 3000 / 300 + 1, `${saves} saves in 3 s of walking`);
    } finally {
      await context.close();
    }
  });

  test('the save continues after a reload and in a new browser process', async () => {
    const profile = tempProfile();
    const saved = (s) => ({ money: s.wallet.money, level: s.level, pads: s.pads.map((p) => [p.savestr, p.paid, p.visible]),
                            upgrades: s.upgrades, stations: s.stations.map((t) => [t.savestr, t.stage]) });
    let context = await launch(profile);
    let finalState;
    try {
      const page = await context.newPage();
      const errors = watchErrors(page);
      // The built-in player earns and spends for a while; the run then ends and the store closes.
      await page.goto(url + '?autoplay&new&seed=3&seconds=20');
      await waitRunning(page);
      const fresh = saved(await state(page));
      await page.waitForFunction(() => window.sushiya && window.sushiya.finished, null, { timeout: 90000 });
      finalState = await state(page);
      await page.evaluate(() => window.sushiya.saveNow());
      assert.equal(await page.evaluate(() => window.sushiya.saveError), null);
      assert.notDeepEqual(saved(finalState), fresh, 'the run changed the game (else this test shows nothing)');

      await page.goto(url);
      await waitRunning(page);
      assert.deepEqual(saved(await state(page)), saved(finalState), 'after a reload');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
    context = await launch(profile);
    try {
      const page = await context.newPage();
      await page.goto(url);
      await waitRunning(page);
      assert.deepEqual(saved(await state(page)), saved(finalState), 'in a new browser process');
    } finally {
      await context.close();
    }
  });
});

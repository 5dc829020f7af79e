// Frame time report of bench.html: window.sushiyaBench holds the result once done.
(function () {
  'use strict';
  var report = document.getElementById('report');
  var intervals = [];
  var last = null;
  function tick(now) {
    if (last !== null) intervals.push(now - last);
    last = now;
    if (!window.sushiyaBench) requestAnimationFrame(tick);
  }
  function stats(values) {
    var v = values.slice().sort(function (a, b) { return a - b; });
    var at = function (q) { return v.length ? v[Math.min(v.length - 1, Math.floor(q * v.length))] : NaN; };
    var sum = v.reduce(function (a, b) { return a + b; }, 0);
    return { frames: v.length, mean: sum / Math.max(1, v.length), median: at(0.5), p95: at(0.95), p99: at(0.99),
             max: v.length ? v[v.length - 1] : NaN };
  }
  function line(name, s) {
    var f = function (x) { return x.toFixed(2); };
    return name + ': ' + s.frames + ' frames, mean ' + f(s.mean) + ' ms, median ' + f(s.median) + ' ms, p95 ' +
           f(s.p95) + ' ms, p99 ' + f(s.p99) + ' ms, max ' + f(s.max) + ' ms';
  }
  var started = setInterval(function () {
    if (!window.sushiya || !window.sushiya.running) return;
    clearInterval(started);
    requestAnimationFrame(tick);
    setTimeout(function () {
      var work = stats(window.sushiya.frameTimes());
      var interval = stats(intervals);
      var gl = document.getElementById('canvas').getContext('webgl2');
      var info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      var renderer = gl && gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
      window.sushiyaBench = { work: work, interval: interval, renderer: renderer, userAgent: navigator.userAgent,
                              seconds: window.SUSHIYA_BENCH.seconds,
                              viewport: [innerWidth, innerHeight, devicePixelRatio] };
      report.textContent = line('game work', work) + '\n' + line('frame interval', interval) + '\nrenderer: ' + renderer;
    }, window.SUSHIYA_BENCH.seconds * 1000);
  }, 50);
})();

// A level that keeps 50,000 monsters alive, each an object whose function closes over it, and
// every frame makes and drops 2,000 effects of the same shape and replaces 20 of its monsters: the
// collector frees the dropped cycles among the living, 600 frames long.
var live = [];
for (i in 0...50000) {
  var m = { life : 3, n : i };
  m.hit = function() { m.life--; return m.n; };
  live.push(m);
}
var n = 0;
for (frame in 0...600) {
  for (k in 0...2000) {
    var e = { t : k };
    e.tick = function() { e.t++; return e.t; };
    n += e.tick();
  }
  for (r in 0...20) {
    var j = ((frame * 20 + r) * 7919) % 50000;
    var m = { life : 3, n : j };
    m.hit = function() { m.life--; return m.n; };
    live[j] = m;
    n += m.hit() + live[(j * 31) % 50000].life;
  }
}
n;

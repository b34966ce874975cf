// A loop of 100,000 steps written in continuation style; measure its peak resident memory with
// /usr/bin/time -v build/bin/qornval-script bench/script/continuations.hx
var count = 0;
function step(i, k) { count++; return k(i); }
function loop(i, done) {
  if (i >= 100000) return done(i);
  return step(i, function(v) return loop(v + 1, done));
}
loop(0, function(r) return r) + count;

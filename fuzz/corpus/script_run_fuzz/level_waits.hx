var count = 0;
function init() {
  var o = {n: 0};
  o.f = function() { o.n++; return o.n; };
  count = o.f();
}
function main() {
  for (i in 0...50) {
    var e = {t: i};
    e.tick = function() { e.t++; return e.t; };
    count += e.tick();
    gc(7);
    wait(0.05);
  }
  async(function() { wait(0.1); count++; });
  split([function() { wait(0.2); }, function() { count++; }]);
}

var fs = [];
for (i in 0...200) {
  var k = {n: i};
  k.self = k;
  fs.push(function() { return k.n; });
  if (i % 20 == 0) { gc(16); wait(0); }
}
var s = 0;
for (f in fs) s += f();
trace(s);
var t = "a,b,c".split(",");
t.push(t);
while (true) { var z = {}; z.z = z; }

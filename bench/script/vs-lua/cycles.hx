// Objects whose function closes over them and functions that hold themselves, made and dropped
// by the hundred thousand, as a level makes and drops its effects: the collector frees them.
var n = 0;
for (i in 0...200000) {
  var m = { life : 3 };
  m.hit = function() { m.life--; };
  m.hit();
  var f = null;
  f = function() { return f; };
  if (f() == f) n += m.life;
}
n;

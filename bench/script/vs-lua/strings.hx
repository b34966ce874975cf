var n = 0;
for (r in 0...20) {
  var s = '';
  for (i in 0...20000) s += 'item' + i + ',';
  n += s.length;
}
n;

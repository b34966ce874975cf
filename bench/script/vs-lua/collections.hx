var total = 0;
for (r in 0...10) {
  var a = [];
  for (i in 0...200000) a.push(i);
  var sum = 0;
  for (x in a) sum += a[x];
  var m = ['k' => 0];
  for (i in 0...50000) m['k' + (i % 1000)] = i;
  for (i in 0...50000) sum += m['k' + (i % 1000)];
  total += sum;
}
total;

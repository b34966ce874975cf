// A merge sort of records by a field with a comparator function, as a script sorts a score table.
function sortRange(a, tmp, lo, hi, cmp) {
  if (hi - lo < 2) return;
  var mid = (lo + hi) >> 1;
  sortRange(a, tmp, lo, mid, cmp);
  sortRange(a, tmp, mid, hi, cmp);
  var i = lo;
  var j = mid;
  var k = lo;
  while (i < mid && j < hi) {
    if (cmp(a[j], a[i]) < 0) {
      tmp[k] = a[j];
      j++;
    } else {
      tmp[k] = a[i];
      i++;
    }
    k++;
  }
  while (i < mid) {
    tmp[k] = a[i];
    i++;
    k++;
  }
  while (j < hi) {
    tmp[k] = a[j];
    j++;
    k++;
  }
  for (x in lo...hi) a[x] = tmp[x];
}
function sort(a, cmp) {
  sortRange(a, [], 0, a.length, cmp);
}
var check = 0;
for (round in 0...40) {
  var records = [];
  for (i in 0...4000) records.push({ id : i, score : (i * 7919 + round * 104729) % 10007, name : 'r' + i });
  sort(records, function(a, b) return a.score - b.score);
  for (k in 0...records.length) check = (check + records[k].id * (k % 13)) % 1000003;
}
check;

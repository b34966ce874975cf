// Timers: closures scheduled with delays on a queue ordered by time (a binary heap), each firing
// and scheduling the next, as a level script's effects, patrols and spawns wait on one another.
var heap = [];
var now = 0;
var seq = 0;
function after(delay, f) {
  var t = { at : now + delay, seq : seq, f : f };
  seq++;
  var i = heap.length;
  heap.push(t);
  while (i > 0) {
    var p = (i - 1) >> 1;
    var q = heap[p];
    if (q.at < t.at || (q.at == t.at && q.seq < t.seq)) break;
    heap[i] = q;
    i = p;
  }
  heap[i] = t;
}
function popFirst() {
  var top = heap[0];
  var last = heap.pop();
  var n = heap.length;
  if (n > 0) {
    var i = 0;
    while (true) {
      var c = i * 2 + 1;
      if (c >= n) break;
      var h = heap[c];
      if (c + 1 < n) {
        var r = heap[c + 1];
        if (r.at < h.at || (r.at == h.at && r.seq < h.seq)) {
          c++;
          h = r;
        }
      }
      if (last.at < h.at || (last.at == h.at && last.seq < h.seq)) break;
      heap[i] = h;
      i = c;
    }
    heap[i] = last;
  }
  return top;
}
var check = 0;
var fired = 0;
function blink(id, left) {
  after(1 + (id * 7 + left) % 9, function() {
    fired++;
    check = (check * 31 + id * 3 + left) % 1000003;
    if (left > 0) blink(id, left - 1);
  });
}
for (id in 0...500) blink(id, 200);
while (heap.length > 0) {
  var t = popFirst();
  now = t.at;
  t.f();
}
check * 10 + fired % 10;

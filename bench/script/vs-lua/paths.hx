// Path costs over a 64 x 64 map (Dijkstra): a binary heap of records ordered by a comparator
// function, the heap an object whose push and pop close over it, as a level script finds the way
// of its monsters to the hero.
function makeHeap(less) {
  var h = { items : [] };
  h.push = function(x) {
    var a = h.items;
    var i = a.length;
    a.push(x);
    while (i > 0) {
      var p = (i - 1) >> 1;
      if (!less(x, a[p])) break;
      a[i] = a[p];
      i = p;
    }
    a[i] = x;
  };
  h.pop = function() {
    var a = h.items;
    var top = a[0];
    var last = a.pop();
    var n = a.length;
    if (n > 0) {
      var i = 0;
      while (true) {
        var c = i * 2 + 1;
        if (c >= n) break;
        if (c + 1 < n && less(a[c + 1], a[c])) c++;
        if (!less(a[c], last)) break;
        a[i] = a[c];
        i = c;
      }
      a[i] = last;
    }
    return top;
  };
  h.size = function() { return h.items.length; };
  return h;
}
var W = 64;
var check = 0;
for (round in 0...12) {
  var heap = makeHeap(function(a, b) { return a.cost < b.cost; });
  var best = [];
  for (i in 0...W * W) best.push(-1);
  heap.push({ cost : 0, at : round * 37 });
  while (heap.size() > 0) {
    var n = heap.pop();
    if (best[n.at] >= 0) continue;
    best[n.at] = n.cost;
    var x = n.at % W;
    var y = (n.at - x) / W;
    if (x > 0) heap.push({ cost : n.cost + 1 + (n.at * 7) % 5, at : n.at - 1 });
    if (x < W - 1) heap.push({ cost : n.cost + 1 + (n.at * 3) % 5, at : n.at + 1 });
    if (y > 0) heap.push({ cost : n.cost + 2, at : n.at - W });
    if (y < W - 1) heap.push({ cost : n.cost + 1 + n.at % 3, at : n.at + W });
  }
  var s = 0;
  for (c in best) s += c;
  check = (check * 7 + s) % 1000003;
}
check;

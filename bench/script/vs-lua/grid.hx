// A path search over a 64 x 64 map: a breadth-first flood from many starts, then the path walked
// back from the far corner by its distances, as a level script routes a monster around walls.
var W = 64;
var H = 64;
var grid = [];
for (y in 0...H)
  for (x in 0...W)
    grid.push((x == 0 || y == 0 || x == W - 1 || y == H - 1 || ((x * 7 + y * 13) % 5 == 0 && x % 8 != 1)) ? 1 : 0);
var dirs = [1, -1, W, -W];
var dist = [];
for (i in 0...W * H) dist.push(-1);
function flood(start) {
  for (i in 0...W * H) dist[i] = -1;
  var queue = [start];
  dist[start] = 0;
  var head = 0;
  while (head < queue.length) {
    var c = queue[head];
    head++;
    var d = dist[c] + 1;
    for (k in 0...4) {
      var n = c + dirs[k];
      if (grid[n] == 0 && dist[n] < 0) {
        dist[n] = d;
        queue.push(n);
      }
    }
  }
  return queue.length;
}
// Steps from (x, y) back to the start, each to a neighbour one nearer.
function walkBack(x, y) {
  var steps = 0;
  var d = dist[y * W + x];
  while (d > 0) {
    if (dist[y * W + x + 1] == d - 1) x++;
    else if (dist[y * W + x - 1] == d - 1) x--;
    else if (dist[(y + 1) * W + x] == d - 1) y++;
    else y--;
    d--;
    steps++;
  }
  return steps;
}
var check = 0;
for (round in 0...300) {
  var sx = 1 + (round * 17) % (W - 2);
  var sy = 1 + (round * 29) % (H - 2);
  var start = sy * W + sx;
  if (grid[start] != 0) start = W + 2;
  var reached = flood(start);
  var far = 0;
  for (c in 0...W * H) if (dist[c] > dist[far]) far = c;
  var fx = far % W;
  check = (check * 31 + reached * 7 + walkBack(fx, (far - fx) / W)) % 1000003;
}
check;

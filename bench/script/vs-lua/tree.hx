// A tree of nested objects (a level's scene: each node its value, its tag and two children or
// null) built once and walked recursively, frame after frame: its values summed, its depth found.
var made = 0;
function build(depth) {
  made++;
  var node = { value : made % 13, left : null, right : null, tag : 'n' + (made % 4) };
  if (depth > 0) { node.left = build(depth - 1); node.right = build(depth - 1); }
  return node;
}
var root = build(12);
function sum(node) {
  if (node == null) return 0;
  var s = node.value;
  if (node.tag == 'n1') s += 2;
  return s + sum(node.left) + sum(node.right);
}
function count(node, d) {
  if (node.left == null) return d;
  var a = count(node.left, d + 1);
  var b = count(node.right, d + 1);
  return a > b ? a : b;
}
var check = 0;
for (i in 0...100) check = (check * 3 + sum(root) + count(root, 0)) % 1000003;
check;

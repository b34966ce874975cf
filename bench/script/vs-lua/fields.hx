var o = { x : 0, y : 0 };
for (i in 0...4000000) {
  o.x = o.x + 1;
  o.y = o.y + 2;
}
o.y;

var s = 0;
var i = 0;
while (i < 10000000) {
  s = s + (i * 3) % 7 - 1;
  i++;
}
s;

var s = 0;
for (i in 0...10000000) s = s + (i * 3) % 7;
s;

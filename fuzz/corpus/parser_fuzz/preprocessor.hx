#if x 1 #elseif (y && !z) 2 #else 3 #end;
#if (x || false) var a = 1; #end

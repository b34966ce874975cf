@:keep var x = 2;
@meta(1, "a") function f() @inner return 3;
@:a @:b(x) { x; }

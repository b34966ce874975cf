var x : Int = 1;
var l : Array<Map<String, Int>> = [];
function f(a : String, ?b : Null<Float>, c : { x : Int, ?y : String }) : Void {}
var g : Int -> (String -> Bool) -> Void = null;
(x : Float);

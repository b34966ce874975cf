var x = ;
function (a, { return
var y = 1;

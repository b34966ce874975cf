// The sway of cloth: vertices move with time along y and a little along x, by the blue channel of
// their painted colour, so that unpainted vertices stay still.
class map.fx.ClothShader;

@global var global : {var time : Float};
@input var inp : {var position : Vec3, var color : Vec3};

@local var relativePosition : Vec3;

function vertex() : Void {
	var c : Float = inp.color.b;
	var zp : Float = global.time + inp.position.x * 0.5 + inp.position.z;
	relativePosition.y += sin(zp) * 0.3 * c * c;
	relativePosition.x += cos(5 * zp) * sin(3 * zp) * 0.02 * c;
}

// The picking pass's extra shader: every object drawn in the colour of its number, the picked
// point moved to the centre of the small target and the view scaled by viewport.zw.
class h3d.pass._HardwarePick.FixedColor;

@local var output : {var position : Vec4, var colorID : Vec4};
@param var colorID : Vec4;
@param var viewport : Vec4;

function vertex() : Void {
	output.position = (output.position + vec4(viewport.xy, 0, 0) * output.position.w) * vec4(viewport.zw, 1, 1);
}

function fragment() : Void {
	output.colorID = colorID;
}

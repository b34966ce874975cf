// One element of an array of Vec3 as the pixel's colour, chosen by a constant: packed three floats
// apart, elements 1 and 2 straddle two of the four-float vectors the parameters are uploaded in.
class test.shader.Vec3Array;

@input var input : {var position : Vec3};
@local var output : {var position : Vec4, var color : Vec4};
@param var colors : Vec3[4];
@const(3) @param var which : Int;

function vertex() : Void {
	output.position = vec4(input.position, 1);
}

function fragment() : Void {
	output.color = vec4(colors[which], 1);
}

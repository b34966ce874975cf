// The border pass: the given clip-space quads in one colour.
class h3d.pass._Border.BorderShader;

@input var input : {var position : Vec2};
@local var output : {var position : Vec4, var color : Vec4};
@param var color : Vec4;

function vertex() : Void {
	output.position = vec4(input.position, 0, 1);
}

function fragment() : Void {
	output.color = color;
}

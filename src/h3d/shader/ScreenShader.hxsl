// The base of every full-screen shader: the screen quad's position and uv in, and the colour
// that a subclass's fragment code leaves in pixelColor out.
class h3d.shader.ScreenShader;

@input var input : {var position : Vec2, var uv : Vec2};
@local var output : {var position : Vec4, var color : Vec4};
@local var pixelColor : Vec4;
@local var calculatedUV : Vec2;

function __init__() : Void {
	output.color = pixelColor;
}

function vertex() : Void {
	calculatedUV = input.uv;
	output.position = vec4(input.position, 0, 1);
}

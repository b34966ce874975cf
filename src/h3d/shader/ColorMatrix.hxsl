// Transforms the pixel colour by a matrix: the fourth row offsets red, green and blue, and the
// alpha comes from the whole colour times the fourth column.
class h3d.shader.ColorMatrix;

@param var matrix : Mat4;

@local var pixelColor : Vec4;

function fragment() : Void {
	var rgb : Vec4 = vec4(pixelColor.rgb, 1) * matrix;
	var a : Vec4 = pixelColor * matrix;
	pixelColor = vec4(rgb.rgb, a.a);
}

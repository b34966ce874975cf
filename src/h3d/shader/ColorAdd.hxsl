// Adds a constant colour to the pixel's red, green and blue.
class h3d.shader.ColorAdd;

@param var color : Vec3;

@local var pixelColor : Vec4;

function fragment() : Void {
	pixelColor.rgb += color;
}

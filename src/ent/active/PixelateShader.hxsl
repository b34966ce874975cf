// The time switch's pixelation: each block of pixelSize (in texture coordinates) takes the colour
// of its corner with the smallest coordinates.
class ent.active.PixelateShader extends h3d.shader.ScreenShader;

@param var texture : Sampler2D;
@param var pixelSize : Vec4;
@param var screenPixel : Vec4;

function fragment() : Void {
	var uv : Vec2 = calculatedUV;
	uv -= mod(uv, pixelSize.xy);
	pixelColor = texture2D(texture, uv);
}

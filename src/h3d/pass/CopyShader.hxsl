// The copy pass: the texture drawn over the whole target.
class h3d.pass._Copy.CopyShader extends h3d.shader.ScreenShader;

@param var texture : Sampler2D;

function fragment() : Void {
	pixelColor = texture2D(texture, calculatedUV);
}

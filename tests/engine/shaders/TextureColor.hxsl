// Keeps the sampled texture colour apart in textureColor, as the 2D base shader does, so that the
// colour key has something to compare in the mesh shader tests.
class test.shader.TextureColor;

@param var texture : Sampler2D;

@local var calculatedUV : Vec2;
@local var textureColor : Vec4;
@local var pixelColor : Vec4;

function __init__fragment() : Void {
	textureColor = texture2D(texture, calculatedUV);
}

function fragment() : Void {
	pixelColor *= textureColor;
}

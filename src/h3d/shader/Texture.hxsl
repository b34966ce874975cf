// A mesh's texture: multiplies (or adds to) the pixel colour, can discard pixels under an alpha
// threshold and can let the texture's alpha scale the specular colour.
class h3d.shader.Texture;

@input var input : {var uv : Vec2};

@const @param var additive : Bool;
@const @param var killAlpha : Bool;
@const @param var specularAlpha : Bool;
@range(0, 1) @param var killAlphaThreshold : Float = 0.5;
@param var texture : Sampler2D;

@local var calculatedUV : Vec2;
@local var pixelColor : Vec4;
@local var specColor : Vec3;

function vertex() : Void {
	calculatedUV = input.uv;
}

function fragment() : Void {
	var c : Vec4 = texture2D(texture, calculatedUV);
	if( killAlpha && c.a - killAlphaThreshold < 0 ) discard;
	if( additive ) pixelColor += c; else pixelColor *= c;
	if( specularAlpha ) specColor *= c.a;
}

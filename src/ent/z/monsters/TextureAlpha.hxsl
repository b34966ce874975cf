// The robots' glow: a texture added over the pixel colour, scaled by `alpha` so that the glow
// fades in and out with one number. It keeps the texture shader's parameters (a material reads
// them the same way) but its program only adds.
class ent.z.monsters.TextureAlpha;

@input var input : {var uv : Vec2};

@const @param var additive : Bool;
@const @param var killAlpha : Bool;
@const @param var specularAlpha : Bool;
@range(0, 1) @param var killAlphaThreshold : Float = 0.5;
@param var texture : Sampler2D;
@param var alpha : Float = 1;

@local var calculatedUV : Vec2;
@local var pixelColor : Vec4;
@local var specColor : Vec3;

function vertex() : Void {
	calculatedUV = input.uv;
}

function fragment() : Void {
	var c : Vec4 = texture2D(texture, calculatedUV);
	pixelColor += c * alpha;
}

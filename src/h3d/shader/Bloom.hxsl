// The bright pass of the bloom filter: each colour scaled by its brightness raised to `power`,
// by `amount` and by its alpha.
class h3d.shader.Bloom extends h3d.shader.ScreenShader;

@param var texture : Sampler2D;
@param var power : Float = 0;
@param var amount : Float = 0;

function fragment() : Void {
	var c : Vec4 = texture2D(texture, input.uv);
	var l : Float = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
	// pow(0, y) has no defined value in GLSL; a black texel stays black whatever the power.
	var k : Float = 0;
	if( l > 0 ) k = pow(l, power);
	pixelColor = vec4(c.rgb * k * amount * c.a, c.a);
}

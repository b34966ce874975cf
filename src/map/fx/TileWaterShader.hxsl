// A water layer: samples the picture drawn before it (the world scene's previous pass), snapped
// to the scene's pixel grid where the water is opaque, wobbled, graded by the under-water colour
// matrix and combined with the water tile's own colour.
class map.fx.TileWaterShader;

@param var tscale : Vec2;
@param var scroll : Vec2;
@param var pixelSize : Float;
@param var time : Float;
@param var colorMatrix : Mat4;
@param var texture : Sampler2D;
@param var tunder : Sampler2D;

@local var outputPosition : Vec4;
@local var pixelColor : Vec4;
@var var calculatedUV : Vec2;

function fragment() : Void {
	var c : Vec4 = texture2D(texture, calculatedUV);
	var apos : Vec2 = vec2((outputPosition.x + 1) * 0.5, (1 - outputPosition.y) * 0.5) / tscale + scroll;
	var p : Vec2 = apos - mod(apos, vec2(pixelSize, pixelSize)) + vec2(pixelSize * 0.5, pixelSize * -0.5);
	p = apos * (1 - c.a) + p * c.a;
	var dy : Float = (sin(time * 5 + p.x * 0.15) * cos(time + p.y * 0.04 + p.x * 0.05) + 1) * 0.005;
	var dx : Float = (sin(time * 2 + p.y * 0.1) + 1) * 0.002;
	var under : Vec4 = texture2D(tunder, vec2((p.x - scroll.x) * tscale.x + dx * c.a, (p.y - scroll.y) * tscale.y + dy * c.a));
	var graded : Vec4 = clamp(clamp(under * colorMatrix, vec4(0, 0, 0, 0), vec4(1, 1, 1, 1)) + c, vec4(0, 0, 0, 0), vec4(1, 1, 1, 1));
	pixelColor = under * (1 - c.a) + graded * c.a;
}

// The sky gradient over the whole target: from `top` to `middle` over the upper fifth, from
// `middle` to `bottom` down to the middle of the screen, `bottom` below.
class map.fx._Composite.SkyShader extends h3d.shader.ScreenShader;

@param var top : Vec4;
@param var middle : Vec4;
@param var bottom : Vec4;

function fragment() : Void {
	var p : Float = 1 - (1 + input.position.y) * 0.5;
	var mid : Float = 0.2;
	var bot : Float = 0.5;
	var p1 : Float = p / mid;
	var p2 : Float = min(max(p1 - 1, 0) / (bot / mid - 1), 1);
	p1 = min(p1, 1);
	pixelColor = top * (1 - p1) + middle * p1 * (1 - p2) + bottom * p2;
}

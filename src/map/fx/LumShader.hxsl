// Writes the bloom luminance into the alpha, as ln(1 + (luma x alpha)^bloomPower) / 2, which the
// compositing pass reads back from the blurred colour. With debugFill every pixel is a faint grey
// so that additive overdraw shows as brightness.
class map.fx._Composite.LumShader;

@param var bloomPower : Float;
@const @param var debugFill : Bool;

@local var pixelColor : Vec4;

function fragment() : Void {
	if( debugFill ) {
		pixelColor = vec4(0.1, 0.1, 0.1, 0);
	} else {
		var l : Float = dot(pixelColor.rgb, vec3(0.2126, 0.7152, 0.0722)) * saturate(pixelColor.a);
		// pow(0, y) has no defined value in GLSL: a black pixel keeps no bloom whatever the power.
		var k : Float = 0;
		if( l > 0 ) k = pow(l, bloomPower);
		pixelColor.a = log(1 + k) * 0.5;
	}
}

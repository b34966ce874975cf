// The alpha that objects of the "depthAdd" list leave in the depth map: their luminance, or their
// own alpha.
class map.fx.DepthAlpha;

@const @param var useLum : Bool;

@local var pixelColor : Vec4;
@local var output : {var depthAlpha : Float};

function fragment() : Void {
	if( useLum ) output.depthAlpha = dot(pixelColor.rgb, vec3(0.2126, 0.7152, 0.0722)); else output.depthAlpha = pixelColor.a;
}

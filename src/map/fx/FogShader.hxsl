// Per-object fog for the renderer's cheaper settings: the projected depth's fog amount, computed
// per vertex, mixes the pixel towards the fog colour.
class map.fx._Composite.FogShader;

@param var fogStart : Float;
@param var fogPower : Float;
@param var fogAmount : Float;
@param var fogColor : Vec4;

@local var projectedPosition : Vec4;
@local var pixelColor : Vec4;
@private @var var fogVal : Float;

function vertex() : Void {
	var z : Float = saturate(projectedPosition.z / projectedPosition.w);
	fogVal = saturate(max(pow(z, fogPower) - fogStart, 0) / (1 - fogStart) * fogAmount);
}

function fragment() : Void {
	pixelColor.rgb = mix(pixelColor.rgb, fogColor.rgb, fogVal);
}

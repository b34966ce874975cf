// Darkens the pixels that lie behind the shadow map's stored depth, fading exponentially towards
// the shadow colour; the map position is computed per vertex unless perPixel is set.
class h3d.shader.Shadow;

@global var shadow : {
	var map : Channel,
	var proj : Mat3x4,
	var color : Vec3,
	var power : Float,
	var bias : Float
};

@const @param var perPixel : Bool = false;

@local var transformedPosition : Vec3;
@var var pixelTransformedPosition : Vec3;
@local var pixelColor : Vec4;
@private @var var shadowPos : Vec3;

function vertex() : Void {
	if( !perPixel ) shadowPos = transformedPosition * shadow.proj * vec3(0.5, -0.5, 1) + vec3(0.5, 0.5, 0);
}

function fragment() : Void {
	var p : Vec3;
	if( perPixel ) p = pixelTransformedPosition * shadow.proj * vec3(0.5, -0.5, 1) + vec3(0.5, 0.5, 0); else p = shadowPos;
	var stored : Float = channelRead(shadow.map, p.xy);
	var z : Float = saturate(p.z);
	var delta : Float = min(stored + shadow.bias, z) - z;
	var shade : Float = saturate(exp(shadow.power * delta));
	pixelColor.rgb *= (1 - shade) * shadow.color + shade;
}

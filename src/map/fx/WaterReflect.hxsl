// The highlights of the water: two scrolling samples of the normal map make a wavy normal, and the
// light reflected on it towards the camera gives a sharp glint. With waterHD the glint goes alone
// into the renderer's reflection target; otherwise it is tinted by `color` and blended in.
class map.fx.WaterReflect;

@global var global : {var time : Float};
@global var camera : {var dir : Vec3};

@param var dirLight : Vec3;
@param var normalMap : Sampler2D;
@param var offset : Vec2;
@const @param var waterHD : Bool;
@param var color : Vec4;

@local var transformedPosition : Vec3;
@local var pixelColor : Vec4;
@private @var var waterPos : Vec2;

function vertex() : Void {
	waterPos = transformedPosition.xy + offset;
}

function fragment() : Void {
	var t : Float = global.time * 0.7;
	var na : Vec3 = texture2D(normalMap, waterPos * 0.2 + t * vec2(-0.1, -0.13)).rgb - 0.5;
	var nb : Vec3 = texture2D(normalMap, waterPos * 0.3 + t * vec2(0.05, 0.08)).rgb - 0.5;
	var normal : Vec3 = normalize(2 * na + nb);
	// pow of a negative base has no defined value in GLSL: light reflected away gives nothing.
	var k : Float = pow(max(dot(reflect(dirLight, normal), camera.dir), 0), 10) * 10;
	if( waterHD ) pixelColor = vec4(k, k, k, k); else pixelColor = vec4(k, k, k, k) * color;
}

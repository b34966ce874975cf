// The water surface of the 3D levels: waves raise the vertices with time; the surface takes the
// water colour, or (for the high-quality water pass) writes its depth and two wave coordinates.
class map.fx.WaterShader;

@global var camera : {var viewProj : Mat4};
@global var global : {var time : Float};

@const @param var animOnly : Bool;
@const @param var waterHD : Bool;
@param var waveHeight : Float = 0.1;
@param var waveSpeed : Float;
@param var waterColor : Vec4;
@param var underWater : Sampler2D;

@local var transformedPosition : Vec3;
@local var projectedPosition : Vec4;
@local var pixelColor : Vec4;
@local var depth : Float;
@var var waterPos : Vec3;

function vertex() : Void {
	var t : Float = global.time * waveSpeed;
	transformedPosition.z += sin(transformedPosition.x * 10 + t) * cos(transformedPosition.y * 8 + t * 0.8) * waveHeight;
	projectedPosition = vec4(transformedPosition, 1) * camera.viewProj;
	waterPos = transformedPosition;
}

function fragment() : Void {
	if( !animOnly ) {
		if( waterHD ) {
			var k : Float = 1 / (1 + min(waterPos.z - 20, 0) * 0.5);
			var p : Vec4 = pack(depth);
			pixelColor = vec4(p.x, p.y, fract(waterPos.x * 0.4 * k), fract(waterPos.y * 0.2 * k));
		} else {
			pixelColor = waterColor;
		}
	}
}

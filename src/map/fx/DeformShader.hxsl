// Bends the whole level away from the camera: a vertex sinks by the square of its distance to the
// camera times the amount over the factor the camera drew back by (so that a camera drawn back
// sees the world as curved as before), less the offset that keeps the camera's target in place;
// the glitch variant also waves and shakes the world.
class map.fx.DeformShader;

@global var camera : {var position : Vec3, var viewProj : Mat4};
@global var global : {var time : Float};

@param var offset : Float;
@param var amount : Float = 0.0045;
@param var drawBack : Float = 1;
@const @param var glitch : Bool;

@local var transformedPosition : Vec3;
@local var projectedPosition : Vec4;

function vertex() : Void {
	var d : Vec3 = camera.position - transformedPosition;
	if( glitch ) {
		transformedPosition.z += cos((transformedPosition.x - camera.position.y * 0.5) * 0.2) * sin((transformedPosition.y + camera.position.x * 0.5) * 0.3) * 2;
		transformedPosition.x += abs(sin((transformedPosition.x - transformedPosition.y * 0.5 + global.time * 0.01) * 100)) * 0.035;
		transformedPosition.y += abs(sin((transformedPosition.x - transformedPosition.z * 0.5 + global.time * 0.007) * 100)) * 0.035;
	}
	transformedPosition.z -= dot(d, d) * amount / drawBack - offset;
	projectedPosition = vec4(transformedPosition, 1) * camera.viewProj;
}

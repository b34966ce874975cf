// The sway of merged level objects: each vertex carries its wind input (a phase pair and an
// amplitude, painted or taken from its position) and moves across the ground with time.
class map.fx.WindShader;

@global var camera : {var viewProj : Mat4};
@global var global : {var time : Float};
@input var input : {var wind : Vec3};

@const @param var platform : Bool;

@local var transformedPosition : Vec3;
@local var projectedPosition : Vec4;

function vertex() : Void {
	var w : Vec3 = input.wind;
	if( platform ) {
		var m : Vec2 = sin(vec2(global.time + w.x - transformedPosition.z * 0.3, global.time + w.y - transformedPosition.x * 0.3)) * w.z * 0.1;
		transformedPosition.x += m.x;
		transformedPosition.z += m.y;
	} else {
		var m : Vec2 = sin(vec2(global.time + w.x - transformedPosition.y * 0.3, global.time + w.y - transformedPosition.x * 0.3)) * w.z * 0.1;
		transformedPosition.x += m.x;
		transformedPosition.y += m.y;
	}
	projectedPosition = vec4(transformedPosition, 1) * camera.viewProj;
}

// For an extra pass that redraws a model pushed out along its normals in one flat colour; the
// depth can be pushed back by distance (in units of the projected w).
class h3d.shader.Outline;

@local var output : {var color : Vec4};

@param var size : Float = 0;
@param var distance : Float = 0;
@param var color : Vec4 = vec4(0, 0, 0, 1);

@local var transformedPosition : Vec3;
@local var transformedNormal : Vec3;
@local var projectedPosition : Vec4;

function __init__() : Void {
	transformedPosition += transformedNormal * size;
}

function vertex() : Void {
	projectedPosition.z -= distance * projectedPosition.w;
}

function fragment() : Void {
	output.color = color;
}

// Moves a pass's depth forward by a fraction of w, so that a surface wins the depth test against
// one drawn at the same place.
class map.DepthBias;

@param var bias : Float;

@local var projectedPosition : Vec4;

function vertex() : Void {
	projectedPosition.z += bias * projectedPosition.w;
}

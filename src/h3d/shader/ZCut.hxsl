// Clips what lies outside a range of projected depth: a vertex whose depth is below zMin or above
// zMax is thrown far outside the depth range, so the triangles reaching it are clipped. The pixel
// colour shows the depth as grey.
class h3d.shader.ZCut;

@param var zMin : Float = 0;
@param var zMax : Float = 1;

@local var projectedPosition : Vec4;
@local var pixelColor : Vec4;

function vertex() : Void {
	var z : Float = projectedPosition.z / projectedPosition.w;
	z -= min(z - zMin, 0) * 100000000;
	z += min(zMax - z, 0) * 100000000;
	projectedPosition.z = z * projectedPosition.w;
	pixelColor.rgb = vec3(z, z, z);
}

// A point light's contribution, attenuated by 1 / (c + l d + q d^2) with (c, l, q) in params; an
// ambient point light ignores the surface's orientation.
class h3d.shader.PointLight;

@global var camera : {var position : Vec3};

@const @param var enableSpecular : Bool = false;
@param var color : Vec3 = vec3(1, 1, 1);
@param var params : Vec3 = vec3(0, 0, 1);
@param var lightPosition : Vec3 = vec3(0, 0, 0);
@const @param var isAmbient : Bool = false;

@local var transformedNormal : Vec3;
@local var transformedPosition : Vec3;
@var var pixelTransformedPosition : Vec3;
@local var specPower : Float;
@local var specColor : Vec3;
@local var lightColor : Vec3;
@local var lightPixelColor : Vec3;

function calcLighting( var position : Vec3 ) : Vec3 {
	var dvec : Vec3 = lightPosition - position;
	var dist2 : Float = dot(dvec, dvec);
	var dist : Float = sqrt(dist2);
	var diff : Float = 1;
	if( !isAmbient ) diff = max(dot(transformedNormal, dvec), 0);
	var factor : Float = 1 / dot(vec3(dist, dist2, dist * dist2), params);
	if( !enableSpecular ) return color * (diff * factor);
	var r : Vec3 = normalize(reflect(-normalize(dvec), transformedNormal));
	var s : Float = max(dot(r, normalize(camera.position - position)), 0);
	return color * (diff * factor + specColor * pow(s, specPower));
}

function vertex() : Void {
	lightColor += calcLighting(transformedPosition);
}

function fragment() : Void {
	lightPixelColor += calcLighting(pixelTransformedPosition);
}

// A directional light's diffuse (and optionally specular) contribution, added per vertex and per
// pixel; the ambient shader applies whichever sum the lighting mode uses.
class h3d.shader.DirLight;

@global var camera : {var position : Vec3};

@param var color : Vec3 = vec3(1, 1, 1);
@param var direction : Vec3 = vec3(0, 0, 0);
@const @param var enableSpecular : Bool = false;

@local var transformedNormal : Vec3;
@local var transformedPosition : Vec3;
@local var specPower : Float;
@local var specColor : Vec3;
@local var lightColor : Vec3;
@local var lightPixelColor : Vec3;

function calcLighting() : Vec3 {
	var diff : Float = max(dot(transformedNormal, -direction), 0);
	if( !enableSpecular ) return color * diff;
	var r : Vec3 = normalize(reflect(direction, transformedNormal));
	var s : Float = max(dot(r, normalize(camera.position - transformedPosition)), 0);
	return color * (diff + specColor * pow(s, specPower));
}

function vertex() : Void {
	lightColor += calcLighting();
}

function fragment() : Void {
	lightPixelColor += calcLighting();
}

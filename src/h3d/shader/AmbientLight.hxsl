// Applies the light gathered by the light shaders to the pixel colour: the ambient light is a floor
// that the gathered light brightens towards 1, or (additive) it is simply added to it.
class h3d.shader.AmbientLight;

@global var global : {var ambientLight : Vec3, @const var perPixelLighting : Bool};

@const @param var additive : Bool = false;

@local var pixelColor : Vec4;
@local var lightColor : Vec3;
@local var lightPixelColor : Vec3;

function __init__vertex() : Void {
	if( additive ) lightColor = global.ambientLight; else lightColor = vec3(0, 0, 0);
}

function __init__fragment() : Void {
	if( additive ) lightPixelColor = global.ambientLight; else lightPixelColor = vec3(0, 0, 0);
}

function calcLight( var l : Vec3 ) : Vec3 {
	if( additive ) return l;
	return global.ambientLight + max(1 - global.ambientLight, 0) * l;
}

function vertex() : Void {
	if( !global.perPixelLighting ) pixelColor.rgb *= calcLight(lightColor);
}

function fragment() : Void {
	if( global.perPixelLighting ) pixelColor.rgb *= calcLight(lightPixelColor);
}

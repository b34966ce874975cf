// Particles: the four vertices of a quad all carry the particle's centre (in world space when
// isAbsolute); the corner, the quad's width and height and its rotation place each vertex, as a
// quad facing the camera (offset in clip space, so it shrinks with distance) or, with is3D, in the
// plane that rotationAxis turns the xy plane into.
class h3d.shader.ParticleShader;

@global var camera : {var viewProj : Mat4, var position : Vec3};
@input var input : {var position : Vec3, var normal : Vec3, var size : Vec2, var uv : Vec2};

@param var rotationAxis : Mat3 = mat3(vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, -1, 0));
@param var size : Vec2;
@const @param var is3D : Bool;
@const @param var isAbsolute : Bool;

@local var transformedPosition : Vec3;
@local var projectedPosition : Vec4;
@local var transformedNormal : Vec3;

function __init__() : Void {
	if( isAbsolute ) transformedPosition = input.position;
}

function vertex() : Void {
	var e : Vec2 = input.normal.xy;
	var a : Float = input.normal.z;
	var o : Vec2 = input.size * e;
	if( is3D ) o *= size;
	var c : Float = cos(a);
	var s : Float = sin(a);
	o = vec2(o.x * c + o.y * s, o.y * c - o.x * s);
	if( is3D ) transformedPosition += vec3(o, 0) * rotationAxis;
	projectedPosition = vec4(transformedPosition, 1) * camera.viewProj;
	if( !is3D ) projectedPosition.xy += o * size;
	transformedNormal = normalize(transformedPosition - camera.position);
}

// A tangent-space normal map: bends the world normal by the texture's normal, along the mesh's
// tangents.
class h3d.shader.NormalMap;

@global var global : {@perObject var modelView : Mat4};
@input var input : {var tangent : Vec3};

@param var texture : Sampler2D;

@local var calculatedUV : Vec2;
@local var transformedNormal : Vec3;
@var var transformedTangent : Vec3;

function vertex() : Void {
	transformedTangent = input.tangent * mat3(global.modelView);
}

function fragment() : Void {
	var n : Vec3 = transformedNormal;
	var m : Vec3 = unpackNormal(texture2D(texture, calculatedUV));
	var tx : Vec3 = normalize(transformedTangent);
	tx.x = -tx.x;
	var ty : Vec3 = cross(n, tx);
	transformedNormal = normalize(m.x * tx - m.y * ty + m.z * n);
}

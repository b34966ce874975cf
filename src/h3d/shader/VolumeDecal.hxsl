// A box mesh that projects its texture onto the scene behind it: each pixel's scene position is
// rebuilt from the depth map, moved into the box's space, and its xy (scaled to the box's width
// and height) become the texture coordinates; pixels outside the box are discarded.
class h3d.shader.VolumeDecal;

@global var camera : {var inverseViewProj : Mat4};
@global var global : {@perObject var modelViewInverse : Mat4};
@global var depthMap : Sampler2D;

@param var scale : Vec2;
@param var normal : Vec3 = vec3(0, 0, 1);

@local var transformedNormal : Vec3;
@local var projectedPosition : Vec4;
@var var pixelTransformedPosition : Vec3;
@local var calculatedUV : Vec2;

function vertex() : Void {
	transformedNormal = normal;
}

function fragment() : Void {
	var s : Vec2 = projectedPosition.xy / projectedPosition.w;
	var t : Vec2 = s * vec2(0.5, -0.5) + vec2(0.5, 0.5);
	var r : Vec4 = vec4(s, unpack(texture2D(depthMap, t)), 1);
	var w : Vec4 = r * (camera.inverseViewProj * global.modelViewInverse);
	var q : Vec4 = r * camera.inverseViewProj;
	pixelTransformedPosition = q.xyz / q.w;
	calculatedUV = scale * (w.xy / w.w) + 0.5;
	if( min(min(calculatedUV.x, calculatedUV.y), min(1 - calculatedUV.x, 1 - calculatedUV.y)) < 0 ) discard;
}

// Scales then offsets the texture coordinates.
class h3d.shader.UVDelta;

@param var uvDelta : Vec2;
@param var uvScale : Vec2 = vec2(1, 1);

@local var calculatedUV : Vec2;

function vertex() : Void {
	calculatedUV = calculatedUV * uvScale + uvDelta;
}

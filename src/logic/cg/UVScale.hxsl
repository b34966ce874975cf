// Scales the texture coordinates the base mesh computed, component-wise.
class logic.cg.UVScale;

@param var uvScale : Vec2 = vec2(1, 1);

@local var calculatedUV : Vec2;

function vertex() : Void {
	calculatedUV = calculatedUV * uvScale;
}

// Bends the texture's u coordinate along a sine of v, moving with the 2D context's total time.
class h3d.shader.SinusDeform;

@global var time : Float;

@param var speed : Float = 1;
@param var frequency : Float = 10;
@param var amplitude : Float = 0.01;

@local var calculatedUV : Vec2;

function fragment() : Void {
	calculatedUV.x += sin(calculatedUV.y * frequency + time * speed) * amplitude;
}

// Per-vertex colours with alpha: multiply (or add to) the pixel colour.
class h3d.shader.VertexColorAlpha;

@input var input : {var color : Vec4};

@const @param var additive : Bool = false;

@local var pixelColor : Vec4;

function fragment() : Void {
	if( additive ) pixelColor += input.color; else pixelColor *= input.color;
}

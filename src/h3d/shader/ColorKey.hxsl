// Discards the pixels whose texture colour is the key colour (all four components compared).
class h3d.shader.ColorKey;

@param var colorKey : Vec4;

@local var textureColor : Vec4;

function fragment() : Void {
	var d : Vec4 = textureColor - colorKey;
	if( dot(d, d) < 0.00001 ) discard;
}

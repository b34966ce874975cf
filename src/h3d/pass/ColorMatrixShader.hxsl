// A colour matrix over a texture, the colour as a row vector times the matrix; with a mask, the
// result is mixed with the source (or a second matrix's result) by the mask's chosen channel,
// raised to maskPower. The mask is read at the texture coordinate through the 2x3 matrix given
// by its rows maskMatA and maskMatB.
class h3d.pass.ColorMatrixShader extends h3d.shader.ScreenShader;

@param var texture : Sampler2D;
@param var matrix : Mat4;
@const @param var useAlpha : Bool;
@const @param var useMask : Bool;
@const @param var maskInvert : Bool;
@const @param var hasSecondMatrix : Bool;
@param var matrix2 : Mat4;
@param var mask : Sampler2D;
@param var maskMatA : Vec3;
@param var maskMatB : Vec3;
@param var maskPower : Float = 0;
@param var maskChannel : Vec4;

function apply( var c : Vec4, var m : Mat4 ) : Vec4 {
	if( useAlpha ) return c * m;
	return vec4(c.rgb, 1) * m;
}

function fragment() : Void {
	var c : Vec4 = texture2D(texture, calculatedUV);
	if( useMask ) {
		var u : Vec3 = vec3(calculatedUV, 1);
		var k : Float = pow(dot(texture2D(mask, vec2(dot(u, maskMatA), dot(u, maskMatB))), maskChannel), maskPower);
		var c2 : Vec4 = c;
		if( hasSecondMatrix ) c2 = apply(c, matrix2);
		if( maskInvert ) pixelColor = mix(c2, apply(c, matrix), k);
		else pixelColor = mix(apply(c, matrix), c2, k);
	} else pixelColor = apply(c, matrix);
}

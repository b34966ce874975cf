// One direction of a separable Gaussian blur: 2 Quality - 1 taps at input.uv + pixel * i, for i
// from -(Quality - 1) to Quality - 1, weighted by values[abs(i)]. Variants: packed depth values,
// depth-aware taps (pulled towards the centre's colour where the surface bends or is far away),
// and a fixed output colour keeping only the blurred alpha.
class h3d.shader.Blur extends h3d.shader.ScreenShader;

@param var cameraInverseViewProj : Mat4;
@param var texture : Sampler2D;
@param var depthTexture : Sampler2D;
@const @param var Quality : Int;
@const @param var isDepth : Bool;
@param var values : Float[Quality];
@param var pixel : Vec2;
@const @param var hasFixedColor : Bool;
@const @param var smoothFixedColor : Bool;
@param var fixedColor : Vec4;
@const @param var isDepthDependant : Bool;
@const @param var hasNormal : Bool;
@param var normalTexture : Sampler2D;

// The world position of a texel, rebuilt from the depth texture.
function getPosition( var uv : Vec2 ) : Vec3 {
	var depth : Float = unpack(texture2D(depthTexture, uv));
	var screen : Vec2 = (uv - 0.5) * vec2(2, -2);
	var q : Vec4 = vec4(screen, depth, 1) * cameraInverseViewProj;
	return q.xyz / q.w;
}

// A depth-aware tap: its colour, pulled towards the centre's as the normals diverge, and replaced
// by it when the tap lies too far from the centre.
function depthTap( var uv : Vec2, var pcur : Vec3, var ccur : Vec4, var ncur : Vec3 ) : Vec4 {
	var c : Vec4 = texture2D(texture, uv);
	var d : Vec3 = getPosition(uv) - pcur;
	c = mix(ccur, c, dot(ncur, unpackNormal(texture2D(normalTexture, uv))));
	return mix(c, ccur, min(max(dot(d, d) - 0.001, 0) * 100000, 1));
}

function fragment() : Void {
	if( isDepthDependant ) {
		var pcur : Vec3 = getPosition(input.uv);
		var ccur : Vec4 = texture2D(texture, input.uv);
		var ncur : Vec3 = unpackNormal(texture2D(normalTexture, input.uv));
		var sum : Vec4 = vec4(0, 0, 0, 0);
		unroll for( i in 0 ... Quality ) sum += depthTap(input.uv + pixel * toFloat(i), pcur, ccur, ncur) * values[i];
		unroll for( i in 1 ... Quality ) sum += depthTap(input.uv - pixel * toFloat(i), pcur, ccur, ncur) * values[i];
		pixelColor = sum;
	} else if( isDepth ) {
		var depth : Float = 0;
		unroll for( i in 0 ... Quality ) depth += unpack(texture2D(texture, input.uv + pixel * toFloat(i))) * values[i];
		unroll for( i in 1 ... Quality ) depth += unpack(texture2D(texture, input.uv - pixel * toFloat(i))) * values[i];
		pixelColor = pack(min(depth, 0.9999999));
	} else {
		var sum : Vec4 = vec4(0, 0, 0, 0);
		unroll for( i in 0 ... Quality ) sum += texture2D(texture, input.uv + pixel * toFloat(i)) * values[i];
		unroll for( i in 1 ... Quality ) sum += texture2D(texture, input.uv - pixel * toFloat(i)) * values[i];
		pixelColor = sum;
	}
	if( hasFixedColor ) {
		pixelColor.rgb = fixedColor.rgb;
		if( smoothFixedColor ) pixelColor.a *= fixedColor.a;
		else if( pixelColor.a > 0 ) pixelColor.a = fixedColor.a;
		else pixelColor.a = 0;
	}
}

// The base shader of every 2D drawable. The 2D render context fills it per sprite: the sprite's
// absolute 2x3 transform (two rows), the target's transform (two rows), a viewport offset and
// scale into clip space, an optional texture sub-rectangle (offset xy, size zw) and half a pixel
// in clip units for pixel alignment.
class h3d.shader.Base2d;

@input var input : {var position : Vec2, var uv : Vec2, var color : Vec4};
@local var output : {var position : Vec4, var color : Vec4};
@global var time : Float;
@param var zValue : Float = 0;
@param var texture : Sampler2D;
@const @param var isRelative : Bool;
@param var color : Vec4;
@param var absoluteMatrixA : Vec3;
@param var absoluteMatrixB : Vec3;
@param var filterMatrixA : Vec3;
@param var filterMatrixB : Vec3;
@const @param var hasUVPos : Bool;
@param var uvPos : Vec4;
@const @param var killAlpha : Bool;
@const @param var pixelAlign : Bool;
@param var halfPixelInverse : Vec2;
@param var viewport : Vec4;
@local var spritePosition : Vec4;
@local var absolutePosition : Vec4;
@local var pixelColor : Vec4;
@local var textureColor : Vec4;
@local var outputPosition : Vec4;
@var var calculatedUV : Vec2;

function __init__() : Void {
	spritePosition = vec4(input.position, zValue, 1);
	if( isRelative ) {
		absolutePosition.x = dot(vec3(spritePosition.xy, 1), absoluteMatrixA);
		absolutePosition.y = dot(vec3(spritePosition.xy, 1), absoluteMatrixB);
		absolutePosition.zw = spritePosition.zw;
	} else absolutePosition = spritePosition;
	if( hasUVPos ) calculatedUV = input.uv * uvPos.zw + uvPos.xy; else calculatedUV = input.uv;
	if( isRelative ) pixelColor = color * input.color; else pixelColor = input.color;
	textureColor = texture2D(texture, calculatedUV);
	pixelColor *= textureColor;
}

function vertex() : Void {
	var p : Vec3 = vec3(absolutePosition.xy, 1);
	outputPosition = vec4(dot(p, filterMatrixA), dot(p, filterMatrixB), absolutePosition.zw);
	outputPosition.xy = (outputPosition.xy + viewport.xy) * viewport.zw;
	if( pixelAlign ) outputPosition.xy -= halfPixelInverse;
	output.position = outputPosition;
}

function fragment() : Void {
	if( killAlpha && pixelColor.a < 0.001 ) discard;
	output.color = pixelColor;
}

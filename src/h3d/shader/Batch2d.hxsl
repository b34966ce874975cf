// The base 2D shader for quads drawn many to a call: the same arithmetic as Base2d, with the
// per-sprite values (colour, the two rows of the absolute transform, the texture sub-rectangle)
// read from each vertex instead of from parameters. Always relative and with a sub-rectangle.
class h3d.shader.Batch2d;

@input var input : {var position : Vec2, var uv : Vec2, var color : Vec4, var spriteColor : Vec4, var absoluteMatrixA : Vec3, var absoluteMatrixB : Vec3, var uvPos : Vec4};
@local var output : {var position : Vec4, var color : Vec4};
@global var time : Float;
@param var zValue : Float = 0;
@param var texture : Sampler2D;
@param var filterMatrixA : Vec3;
@param var filterMatrixB : Vec3;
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
	absolutePosition.x = dot(vec3(spritePosition.xy, 1), input.absoluteMatrixA);
	absolutePosition.y = dot(vec3(spritePosition.xy, 1), input.absoluteMatrixB);
	absolutePosition.zw = spritePosition.zw;
	calculatedUV = input.uv * input.uvPos.zw + input.uvPos.xy;
	pixelColor = input.spriteColor * input.color;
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

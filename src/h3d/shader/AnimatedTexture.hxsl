// A texture atlas played as an animation: frameDivision.x columns by frameDivision.y rows of
// frames, the mesh's own uv spanning one cell; successive frames cross-fade by the fractional
// part of the frame number. Without loop the last frame holds.
class h3d.shader.AnimatedTexture;

@global var global : {var time : Float};
@input var input : {var uv : Vec2};

@param var texture : Sampler2D;
@param var speed : Float = 1;
@param var frameDivision : Vec2;
@param var totalFrames : Float;
@param var startTime : Float = 0;
@const @param var loop : Bool = true;

@local var calculatedUV : Vec2;
@local var calculatedUV2 : Vec2;
@local var textureColor : Vec4;
@local var pixelColor : Vec4;
@private @var var blendFactor : Float;

function vertex() : Void {
	var frame : Float = (global.time - startTime) * speed;
	blendFactor = fract(frame);
	frame -= blendFactor;
	var next : Float;
	if( loop ) {
		frame = frame % totalFrames;
		next = (frame + 1) % totalFrames;
	} else {
		frame = min(frame, totalFrames - 1);
		next = min(frame + 1, totalFrames - 1);
	}
	calculatedUV = input.uv + vec2(frame % frameDivision.x, floor(frame / frameDivision.x)) / frameDivision;
	calculatedUV2 = input.uv + vec2(next % frameDivision.x, floor(next / frameDivision.x)) / frameDivision;
}

function __init__fragment() : Void {
	textureColor = mix(texture2D(texture, calculatedUV), texture2D(texture, calculatedUV2), blendFactor);
}

function fragment() : Void {
	pixelColor *= textureColor;
}

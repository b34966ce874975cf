// The test shader of the generated-class tests: parameters of every field kind with initial
// values, Bool and Int constants (with and without a maximum), a constant global, a channel
// global and an array sized by a constant.
class test.shader.Sample;

@global var global : {var time : Float, @const var flag : Bool};
@global var shadowMap : Channel;
@input var input : {var position : Vec2, var uv : Vec2};
@output var output : {var position : Vec4, var color : Vec4};
@param var color : Vec4 = vec4(1, 0.5, 0.25, 1);
@param var amount : Float = 0.5;
@const @param var useTex : Bool;
@const(5) @param var mode : Int;
@const @param var count : Int = 2;
@param var texture : Sampler2D;
@param var weights : Float[count];
@param var transform : Mat4;
@var var uv : Vec2;

function shade( var c : Vec4, var k : Float ) : Vec4 {
	if( k <= 0 ) return c;
	return c * k;
}

function vertex() : Void {
	uv = input.uv;
	output.position = vec4(input.position, 0, 1) * transform;
}

function fragment() : Void {
	var c : Vec4 = color;
	if( useTex ) c *= texture2D(texture, uv);
	switch( mode) {
	case 1:
		c.rgb = c.bgr;
	case 2, 3:
		c.a = 1;
	default:
		c.a = 0.5;
	}
	unroll for( i in 0 ... count ) c.r += weights[i];
	c.a *= channelRead(shadowMap, uv);
	output.color = shade(c, amount + global.time);
}

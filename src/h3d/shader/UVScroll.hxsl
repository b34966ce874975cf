// Scrolls the texture coordinates with time.
class h3d.shader.UVScroll;

@global var global : {var time : Float};

@param var uvSpeed : Vec2;

@local var calculatedUV : Vec2;

function vertex() : Void {
	calculatedUV += uvSpeed * global.time;
}

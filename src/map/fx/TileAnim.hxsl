// Scrolls the texture coordinates of animated tiles inside their strip of the tileset: each
// vertex names its entry of the table (x the strip's first u, y its width, z the shift).
class map.fx.TileAnim;

@input var input : {var anim : Float};

@const @param var MaxAnims : Int = 64;
@param var animFrames : Vec4[MaxAnims];

@var var calculatedUV : Vec2;

function vertex() : Void {
	var a : Vec4 = animFrames[toInt(input.anim)];
	calculatedUV.x = mod(calculatedUV.x - a.x + a.z, a.y) + a.x;
}

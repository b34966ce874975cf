// Soil and cliff blending: four ground textures mixed by the level's blend map (red, green, blue
// of the map choose soils 1 to 3 over soil 4), at coordinates taken from the map position,
// raised a little with height so that the map's rows follow the relief. The cliff variant mixes
// four windows of one texture around the model's own coordinates.
// The map position is the position inside the chunk's geometry, which is built in map units: a
// chunk the shoot-em-up moves along its flight keeps its own soils and blend rows.
class map.fx.SoilShader;

@global var camera : {var viewProj : Mat4};
@input var input : {var uv : Vec2};

@const @param var isModel : Bool;
@param var zSoilDecal : Float;
@param var tex1 : Sampler2D;
@param var tex2 : Sampler2D;
@param var tex3 : Sampler2D;
@param var tex4 : Sampler2D;
@param var tblend : Sampler2D;
@param var tscale : Vec4;
@param var bscale : Vec4;

@local var relativePosition : Vec3;
@local var pixelColor : Vec4;
@var var soilPos : Vec2;
@var var soilUV : Vec2;

function vertex() : Void {
	soilPos = vec2(relativePosition.x, relativePosition.y - relativePosition.z * zSoilDecal);
	if( isModel ) soilUV = input.uv;
}

function fragment() : Void {
	var b : Vec4 = texture2D(tblend, soilPos * bscale.xy);
	var c : Vec4;
	if( isModel ) {
		c = texture2D(tex1, soilUV + tscale.xy);
		c = texture2D(tex1, soilUV + vec2(0, tscale.y)) * b.z + (1 - b.z) * c;
		c = texture2D(tex1, soilUV + vec2(tscale.x, 0)) * b.y + (1 - b.y) * c;
		c = texture2D(tex1, soilUV) * b.x + (1 - b.x) * c;
	} else {
		var t : Vec2 = soilPos * tscale.xy;
		c = texture2D(tex4, t);
		c = texture2D(tex3, t) * b.z + (1 - b.z) * c;
		c = texture2D(tex2, t) * b.y + (1 - b.y) * c;
		c = texture2D(tex1, t) * b.x + (1 - b.x) * c;
	}
	pixelColor *= c;
}

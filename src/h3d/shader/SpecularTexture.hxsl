// A specular map: its colour scales the specular colour per pixel.
class h3d.shader.SpecularTexture;

@param var texture : Sampler2D;

@local var calculatedUV : Vec2;
@local var specColor : Vec3;

function fragment() : Void {
	specColor *= texture2D(texture, calculatedUV).rgb;
}

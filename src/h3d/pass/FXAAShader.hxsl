// Fast approximate anti-aliasing: the colour is blurred along the edge direction found from the
// lumas of the four diagonal neighbours; the wider blur is kept unless its luma leaves the range
// of the neighbourhood. `delta` is one texel (1 / width, 1 / height).
class h3d.pass._FXAA.FXAAShader extends h3d.shader.ScreenShader;

@param var delta : Vec2;
@param var texture : Sampler2D;

function fragment() : Void {
	var t : Vec2 = input.uv;
	var weights : Vec3 = vec3(0.299, 0.587, 0.114);
	var rgbM : Vec3 = texture2D(texture, t).rgb;
	var nw : Float = dot(texture2D(texture, t + vec2(-1.0, -1.0) * delta).rgb, weights);
	var ne : Float = dot(texture2D(texture, t + vec2(1.0, -1.0) * delta).rgb, weights);
	var sw : Float = dot(texture2D(texture, t + vec2(-1.0, 1.0) * delta).rgb, weights);
	var se : Float = dot(texture2D(texture, t + vec2(1.0, 1.0) * delta).rgb, weights);
	var m : Float = dot(rgbM, weights);
	var lumMin : Float = min(m, min(min(nw, ne), min(sw, se)));
	var lumMax : Float = max(m, max(max(nw, ne), max(sw, se)));
	var dir : Vec2 = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
	var reduce : Float = max((nw + ne + sw + se) * (0.25 / 128.0), 1.0 / 8.0);
	var r : Float = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
	dir = clamp(dir * r, -8.0, 8.0) * delta;
	var a : Vec3 = 0.5 * (texture2D(texture, t + dir * (1.0 / 3.0 - 0.5)).rgb + texture2D(texture, t + dir * (2.0 / 3.0 - 0.5)).rgb);
	var b : Vec3 = a * 0.5 + 0.25 * (texture2D(texture, t - dir * 0.5).rgb + texture2D(texture, t + dir * 0.5).rgb);
	var lb : Float = dot(b, weights);
	if( lumMin < lb && lb < lumMax ) pixelColor = vec4(b, 1); else pixelColor = vec4(a, 1);
}

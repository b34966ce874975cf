// The compositing pass of the 3D renderer: the off-screen targets become the final picture with
// water distortion and tint, depth of field, bloom read back from the blurred alpha, fog (or a
// drifting volumetric fog), the effect overlay, colour grading and gamma. Pixels whose depth is
// below 0.1 count as sky and get neither blur, bloom nor water border light; without a depth map
// every pixel does, so with every constant off the pass only grades and applies gamma.
class map.fx._Composite.CompoShader extends h3d.shader.ScreenShader;

@param var time : Float;
@param var color : Sampler2D;
@param var colorBlur : Sampler2D;
@param var depth : Sampler2D;
@param var water : Sampler2D;
@param var waterMatrix : Mat4;
@param var waterReflect : Sampler2D;
@param var fxMap : Sampler2D;
@param var perlin : Sampler2D;
@param var fogStart : Float;
@param var fogPower : Float;
@param var fogAmount : Float;
@param var fogColor : Vec4;
@param var dofStart : Float;
@param var dofPower : Float;
@param var dofAmount : Float;
@param var gamma : Float;
@param var colorMatrix : Mat4;
@const @param var volumetricFog : Bool;
@param var fogSpeed : Float;
@param var cameraInverseViewProj : Mat4;
@param var waterLightColor : Vec4;
@param var bloomAmount : Float;
@param var frontDof : Float;
@const @param var waterTransparency : Bool;
@const @param var waterHD : Bool;
@const @param var hasFx : Bool;
@const @param var hasDOF : Bool;

function fragment() : Void {
	var uv : Vec2 = calculatedUV;
	var d : Float = 0;
	if( hasDOF ) d = unpack(texture2D(depth, uv));
	var sky : Float = max(0.1 - d, 0) * 1000;
	var duv : Vec2 = uv;
	var wd : Float = 0;
	var wa : Float = 0;
	var ws : Float = 0;
	var border : Float = 0;
	if( waterHD ) {
		var w : Vec4 = texture2D(water, uv);
		var wp : Vec2 = w.zw;
		wd = unpack(vec4(w.xy, 0, 0));
		wa = min(wd * 1000, 1);
		ws = min(wa * sky, 1);
		border = saturate(1 - (d - wd) * 450);
		var distortion : Vec2 = vec2(sin(wp.x * 3.14159265358979 * 2 * 10 + time * 3), cos(wp.y * 3.14159265358979 * 2 * 2.5 + time * 0.5)) * wa * 0.001;
		duv = uv + distortion;
	}
	var base : Vec4 = texture2D(color, duv);
	var c : Vec4 = base;
	var blurred : Vec4 = base;
	if( hasDOF ) {
		blurred = texture2D(colorBlur, duv);
		var f : Float = min(max(pow(d, dofPower) - dofStart, 0) / (1 - dofStart) * dofAmount, 1);
		f += max(0.8 - d, 0) * frontDof;
		f -= sky;
		if( waterHD ) f += max(d - wd, 0) * 50 * wa;
		c = mix(c, blurred, saturate(f));
	}
	if( waterHD ) {
		var t : Vec4 = vec4(c.rgb, 1) * waterMatrix;
		if( !waterTransparency ) t = mix(fogColor, t, saturate((uv.y - 0.08) * 2.5));
		c = mix(c, t, wa);
		d += ws * wd;
		c.rgb += (border * waterLightColor.w * max(1 - sky, 0) + texture2D(waterReflect, uv).rgb) * waterLightColor.rgb;
	}
	var b : Float = (exp(blurred.a * 2) - 1) * bloomAmount;
	c.rgb += max(b - sky, 0);
	if( hasDOF ) {
		var v : Float = 0;
		if( volumetricFog ) {
			var ft : Float = time * fogSpeed;
			var q4 : Vec4 = vec4((uv - 0.5) * vec2(2, -2), d, 1) * cameraInverseViewProj;
			var p : Vec3 = q4.xyz / q4.w;
			p.z += sin(p.x * 0.1) * cos(p.y * 0.125);
			var q : Vec2 = vec2(p.x * 0.04 + ft * 0.01, (-p.y + p.z * 2) * 0.04);
			var turb : Vec4 = texture2D(perlin, q * 2 + ft * 0.1);
			v = texture2D(perlin, q * 0.7 + sin(turb.xy - 0.5) * 0.03 + vec2(0, -ft * 0.005)).z * fogAmount;
			v = min(pow(v, fogPower), 0.95);
		} else {
			v = min(max(pow(d, fogPower) - fogStart, 0) / (1 - fogStart) * fogAmount, 1);
		}
		c = mix(c, fogColor, v);
	}
	if( hasFx ) {
		var e : Vec4 = texture2D(fxMap, uv);
		c = mix(c, e, e.a);
	}
	c.a = 1;
	c = max(c * colorMatrix, vec4(0, 0, 0, 0));
	c.rgb = pow(c.rgb, vec3(gamma, gamma, gamma));
	pixelColor = c;
}

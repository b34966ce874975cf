// The test shader of the shader manager's buffer tests: globals of a frame and of an object,
// float and vector parameters and three textures (two 2D, one cube).
class test.shader.ManagerProbe;

@global var camera : {var viewProj : Mat4, var zNear : Float};
@global var global : {@perObject var modelView : Mat4};
@input var input : {var position : Vec2, var uv : Vec2};
@local var output : {var position : Vec4, var color : Vec4};
@param var color : Vec4;
@param var amount : Float;
@param var offset : Vec3;
@param var tex : Sampler2D;
@param var tex2 : Sampler2D;
@param var cube : SamplerCube;
@var var uv : Vec2;

function vertex() : Void {
	uv = input.uv;
	output.position = vec4(input.position, 0, 1) * global.modelView * camera.viewProj + vec4(offset, 0);
}

function fragment() : Void {
	output.color = color * amount * texture2D(tex, uv) + texture2D(tex2, uv) + textureCube(cube, vec3(uv, camera.zNear));
}

// The base of every mesh pass: the vertex's object, world and clip positions, its normal, and the
// colour and specular values that the other mesh shaders refine; the outputs are written last.
class h3d.shader.BaseMesh;

@global var camera : {
	var view : Mat4,
	var proj : Mat4,
	var position : Vec3,
	var projDiag : Vec3,
	var viewProj : Mat4,
	var inverseViewProj : Mat4,
	var zNear : Float,
	var zFar : Float
};
@global var global : {
	var time : Float,
	var pixelSize : Vec2,
	@perObject var modelView : Mat4,
	@perObject var modelViewInverse : Mat4
};
@input var input : {var position : Vec3, var normal : Vec3};
@local var output : {var position : Vec4, var color : Vec4, var depth : Float, var normal : Vec3};

@param var color : Vec4 = vec4(1, 1, 1, 1);
@range(0, 100) @param var specularPower : Float = 50;
@range(0, 10) @param var specularAmount : Float = 1;
@param var specularColor : Vec3 = vec3(1, 1, 1);

@local var relativePosition : Vec3;
@local var transformedPosition : Vec3;
@var var pixelTransformedPosition : Vec3;
@local var transformedNormal : Vec3;
@local var projectedPosition : Vec4;
@local var pixelColor : Vec4;
@local var depth : Float;
@local var screenUV : Vec2;
@local var specPower : Float;
@local var specColor : Vec3;

function __init__() : Void {
	relativePosition = input.position;
	transformedPosition = relativePosition * mat3x4(global.modelView);
	projectedPosition = vec4(transformedPosition, 1) * camera.viewProj;
	transformedNormal = normalize(input.normal * mat3(global.modelView));
	pixelColor = color;
	specPower = specularPower;
	specColor = specularColor * specularAmount;
	screenUV = projectedPosition.xy / projectedPosition.w * vec2(0.5, -0.5) + 0.5;
	depth = projectedPosition.z / projectedPosition.w;
}

function __init__fragment() : Void {
	transformedNormal = normalize(transformedNormal);
	screenUV = projectedPosition.xy / projectedPosition.w * vec2(0.5, -0.5) + 0.5;
	depth = projectedPosition.z / projectedPosition.w;
	specPower = specularPower;
	specColor = specularColor * specularAmount;
}

function vertex() : Void {
	output.position = projectedPosition;
	pixelTransformedPosition = transformedPosition;
}

function fragment() : Void {
	output.color = pixelColor;
	output.depth = depth;
	output.normal = transformedNormal;
}

// Line segments of constant screen width: each segment is a quad whose four vertices all carry
// its start point and, as their normal, the segment's vector; uv.x = 1 moves a vertex to the end,
// and uv.y picks the side it is pushed to, across the segment's direction on screen.
class h3d.shader.LineShader;

@global var camera : {var view : Mat4, var proj : Mat4};
@global var global : {var pixelSize : Vec2, @perObject var modelView : Mat4};
@input var input : {var normal : Vec3, var uv : Vec2};

@param var lengthScale : Float = 1;
@param var width : Float = 1.5;

@local var transformedPosition : Vec3;
@local var transformedNormal : Vec3;
@local var projectedPosition : Vec4;

// The statements of an init are placed one by one: each stands alone.
function __init__() : Void {
	transformedPosition += input.normal * mat3(global.modelView) * input.uv.x * lengthScale;
	transformedNormal = normalize(input.normal * mat3(global.modelView));
}

function vertex() : Void {
	var dir : Vec3 = input.normal * mat3(global.modelView);
	var pd : Vec4 = vec4(dir * mat3(camera.view), 1) * camera.proj;
	var sd : Vec2 = pd.xy / length(pd.xy);
	projectedPosition.xy += vec2(sd.y, -sd.x) * (input.uv.y - 0.5) * projectedPosition.z * global.pixelSize * width;
}

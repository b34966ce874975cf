// Skinning: the vertex position and normal as the weighted sum of three bone matrices of the
// palette (bonesMatrixes, MaxBones entries), chosen by the vertex's joint indexes.
class h3d.shader.Skin;

@input var input : {var position : Vec3, var normal : Vec3, var weights : Vec3, var indexes : Bytes4};

@const @param var MaxBones : Int = 34;
@param var bonesMatrixes : Mat3x4[MaxBones];

@local var relativePosition : Vec3;
@local var transformedPosition : Vec3;
@local var transformedNormal : Vec3;

function vertex() : Void {
	transformedPosition = relativePosition * bonesMatrixes[toInt(input.indexes.x)] * input.weights.x + relativePosition * bonesMatrixes[toInt(input.indexes.y)] * input.weights.y + relativePosition * bonesMatrixes[toInt(input.indexes.z)] * input.weights.z;
	transformedNormal = normalize(input.normal * mat3(bonesMatrixes[toInt(input.indexes.x)]) * input.weights.x + input.normal * mat3(bonesMatrixes[toInt(input.indexes.y)]) * input.weights.y + input.normal * mat3(bonesMatrixes[toInt(input.indexes.z)]) * input.weights.z);
}

// WorldMap, past period: the land between the places.

function init() {
	setFlag("mapSeen");
}

function act_traveller() {
	this.talk("The demons' camp is south-east. Mind the paths.");
}

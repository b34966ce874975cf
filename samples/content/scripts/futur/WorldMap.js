// WorldMap, future period: the island between the places.

function init() {
	setFlag("mapSeen");
}

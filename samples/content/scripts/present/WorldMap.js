// The world map, present period: the boat on the lake and the doors to the mine and the village.

function init() {
	setFlag("worldMapSeen");
}

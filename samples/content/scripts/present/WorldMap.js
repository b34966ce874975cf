// The world map, present period: the boat on the lake and the doors to the mine and the village.

function init() {
	setFlag("worldMapSeen");
}

// The pirates' door, open once the story has found their hideout.
function on_pirate() {
	if( hasFlag("openPirate") )
		goto("PirateHideout", "start");
}

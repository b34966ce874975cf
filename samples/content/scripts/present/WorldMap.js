// The world map, present period: the boat on the lake and the doors to the mine and the village.

function init() {
	setFlag("worldMapSeen");
	// A door that does not lead in is not shown: the pirates' layer waits out of sight above the
	// map until their flag is found, and again once their hideout has fallen.
	if( !hasFlag("openPirate") || hasFlag("pirateDestroy") )
		setLayerY("pirateDoor", -100000);
}

function pirateOpen() {
	return hasFlag("openPirate") && !hasFlag("pirateDestroy");
}

// The pirates' door, open once the story has found their hideout and until it falls.
function on_pirate() {
	if( pirateOpen() )
		goto("PirateHideout", "start");
}

// The black flag by the capital's road: it shows the way to the pirates' door in the west.
function on_pirateFlag() {
	if( hasItem("PirateFlag") )
		return;
	quickAddItem("PirateFlag");
	announceItem("PirateFlag");
	hero.talk("The pirates' flag! Their hideout lies by the western shore.");
	setFlag("openPirate");
	setLayerY("pirateDoor", 0);
}

// The wing compass: on the wing, the world map of the next era (futur) or of the one before
// (past); the eras follow in the order of time and the last leads round to the first.
function onTravel(next) {
	if( next )
		teleport("WorldMap", "futur", "start");
	else
		teleport("WorldMap", "past", "island");
	// The old era's picture has melted away: the hero is handed back.
	hero.lock = false;
}

// WorldMap, antik period: the land of the workshops. A glitch swirls east of the road; the hero
// who walks into it falls through time into the glitch of the futur.

function init() {
	setFlag("mapSeen");
}

function act_ferro() {
	this.talk("That swirl by the lake appeared the day the wind changed. Nobody comes back from it.");
}

function on_glitch() {
	hero.talk("The air tears here... It pulls me through!");
	goto("Glitch", "start", "futur");
}

// The wing compass: on the wing, the world map of the next era (past) or of the one before
// (futur); the eras follow in the order of time and the last leads round to the first.
function onTravel(next) {
	if( next )
		teleport("WorldMap", "past", "island");
	else
		teleport("WorldMap", "futur", "start");
	// The old era's picture has melted away: the hero is handed back.
	hero.lock = false;
}

// WorldMap, past period: the land between the places.

function init() {
	setFlag("mapSeen");
}

function act_traveller() {
	this.talk("The demons' camp is south-east. Mind the paths.");
}

// The smith camped before the demons' gate sells the bronze of the new times he found there.
function act_smith() {
	this.talk("Bronze from beyond the rift. Nobody here knows how to make it.");
	shop(["BronzeSword", "BronzeArmor"]);
}

// The rift in the demons' camp throws the hero far ahead, into the Foreland of the futur.
function on_rift() {
	hero.talk("The air tears open... it pulls me in!");
	goto("Foreland", "west", "futur");
}

// The wing compass: on the wing, the world map of the next era (present) or of the one before
// (antik); the eras follow in the order of time and the last leads round to the first.
function onTravel(next) {
	if( next )
		teleport("WorldMap", "present", "start");
	else
		teleport("WorldMap", "antik", "workshop");
	// The old era's picture has melted away: the hero is handed back.
	hero.lock = false;
}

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

// The rift in the demons' camp throws the hero far ahead, into the Foreland of the futur. It stays
// shut until the story has come this way: through the capital, whose guard's badge opens its north
// gate, and the ghost forest behind that gate, which leads out by the camp.
function on_rift() {
	if( !hasItem("Badge") ) {
		hero.talk("The tear is shut. It opens on the demons' side: their camp lies past the capital's north gate.");
		armAgain("rift", on_rift, this);
		return;
	}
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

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

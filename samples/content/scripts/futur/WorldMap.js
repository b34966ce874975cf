// WorldMap, future period: the island between the places.

function init() {
	setFlag("mapSeen");
}

// Out of the catacombs, the hero sees the smugglers' ship sail for the capital.
function rtc_showSmug(first) {
	announce("A black ship glides over the sea towards the capital: Smug's smugglers are back.");
	resume();
	wait(0.5);
}

// The capital's gate on the west road.
function on_capital() {
	goto("Capital", "gate");
	// The trigger's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}

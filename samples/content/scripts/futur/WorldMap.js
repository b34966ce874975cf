// WorldMap, future period: the island between the places.

function init() {
	setFlag("mapSeen");
}

// The big machine waits by the laboratory's exit once the third act has begun: the team boards it
// and its flight starts in the present's sky.
function on_bigThing() {
	if( !hasHeroFlag("act3") )
		return;
	hero.talk("The big machine! Everyone, aboard!");
	goto("BigThing", "start", "present");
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

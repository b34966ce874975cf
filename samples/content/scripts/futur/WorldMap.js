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

// CapitalRunner, present period: Cherry's rooftops. Stepping onto the roof starts her entrance
// (her life bar fills, then she fights); leaving the roof eastwards starts her chase, and she runs
// off past the view's right edge, towards the mine, where the hero follows her.

function init() {
	cherry.onDie = function() {
		setFlag("cherryDown");
	};
}

function on_boss() {
	if( hasFlag("cherryEntrance") )
		return;
	setFlag("cherryEntrance");
	cherry.special("runner", "boss");
	setFlag("cherryFight");
}

function on_chase() {
	if( hasFlag("cherryChase") || hasFlag("cherryDown") )
		return;
	setFlag("cherryChase");
	cherry.special("runner", "run");
	// Out of sight past the view's right edge: her trail leads to the mine.
	waitUntil(function() { return cherry.isRemoved(); });
	hero.talk("Gone again... Her tracks lead out of the city, towards the mine.");
	setFlag("CapitalInterior.landDone");
	goto("Mine", "start");
}

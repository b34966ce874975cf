// CapitalRunner, present period: Cherry's rooftops. Stepping onto the roof starts her entrance
// (her life bar fills, then she fights); leaving the roof eastwards starts her chase, and she runs
// off past the view's right edge.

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
}

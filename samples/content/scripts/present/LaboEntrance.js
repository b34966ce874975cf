// The entrance of the laboratory: the fight against Reno. Once started the fight runs on its own;
// the script brings the second phase in and lifts the colour grading at the end.

var started = false;

// The hero's first steps into the hall start the fight.
function on_fight() {
	if( started || hasFlag("done") )
		return;
	started = true;
	reno.onDie = function() {
		setFlag("done");
		reno.special("removeAmbient");
	};
	async(reno.special("start"));
}

// Below half his life Reno, hidden after his teleport, shows himself where he stands to transform,
// then comes back above the hall for the second phase.
function on_renoPhase2() {
	reno.visible = true;
	reno.special("transform");
	reno.visible = false;
	reno.special("respawn");
	reno.special("duplicate");
}

// Reno beaten, the laboratory's door is free.
function on_door() {
	if( !hasFlag("done") ) {
		armAgain("door", on_door, this);
		return;
	}
	goto("Labo", "start");
}

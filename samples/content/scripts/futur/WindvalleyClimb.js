// WindvalleyClimb, futur period: at the top of the climb the flying machine waits on the sky road;
// the hero takes off and the flight begins.

function on_skyRoad() {
	if( hasFlag("tookOff") )
		return;
	setFlag("tookOff");
	announce("The wind rises over the valley. The flying machine takes off!");
	goto("Shooter", "start");
	// The trigger's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}

// The entry into the glitch, where the big machine's flight ends: the hero enters it for good, and
// the world map of the futur shows the tear from then on. Walked into on foot before the flight,
// it waits: it plays again at the next entry into the level.
function rtc(first) {
	if( !hasFlag("BigThing.boarded") ) {
		global.pendingRTC = true;
		return;
	}
	setFlag("entered");
	setFlag("WorldMap.glitch");
	hero.talk("The machine brought us right into the glitch...");
	goto("WorldMap", null, "futur");
}

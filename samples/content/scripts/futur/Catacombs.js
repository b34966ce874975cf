// Catacombs, futur period: the vault under the Foreland; its spiders and skeletons need no script.
// At the back of the vault lies the old seal: when the hero steps on it, Vadid comes out beside
// him, its power passes into him, the shock breaks the rock that blocked the north bridge, and
// the way out leads onto the world map.

function init() {
}

function on_seal() {
	var vadid = new Vadid(hero.x + 1, hero.y);
	if( !hasFlag("sealBroken") ) {
		vadid.talk("This seal... I can feel its strength flowing into me.");
		increasePowerLevel(vadid);
		setFlag("sealBroken");
		setFlag("NorthBridge.brokenRockFutur");
		vadid.talk("Did you hear that? Far to the north, the rock on the bridge just split.");
	}
	vadid.talk("The way out is open. Let's go.");
	goto("WorldMap", "catacombs");
	// The trigger's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}

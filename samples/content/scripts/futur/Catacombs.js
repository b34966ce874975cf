// Catacombs, futur period: the vault under the Foreland; its spiders and skeletons need no script.
// Vadid waits at the back of the vault, by the old seal: its power passes into him, the shock
// breaks the rock that blocked the north bridge, and the way out leads onto the world map.

function init() {
}

function act_vadid() {
	if( hasFlag("sealBroken") ) {
		this.talk("The way out is open. Let's go.");
		goto("WorldMap", "catacombs");
		return;
	}
	this.talk("This seal... I can feel its strength flowing into me.");
	increasePowerLevel(this);
	setFlag("sealBroken");
	setFlag("NorthBridge.brokenRockFutur");
	this.talk("Did you hear that? Far to the north, the rock on the bridge just split.");
	goto("WorldMap", "catacombs");
}

// WorldMap, antik period: the land of the workshops. A glitch swirls east of the road; the hero
// who walks into it falls through time into the glitch of the futur.

function init() {
	setFlag("mapSeen");
}

function act_ferro() {
	this.talk("That swirl by the lake appeared the day the wind changed. Nobody comes back from it.");
}

function on_glitch() {
	hero.talk("The air tears here... It pulls me through!");
	goto("Glitch", "start", "futur");
}

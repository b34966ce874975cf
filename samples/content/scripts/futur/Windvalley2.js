// Windvalley2, futur period: the wind valley after its guardian gave the wing. The old time stone
// in the ring of rock north of the path throws the hero back to the antik era, where the world map
// has a glitch of its own.

function act_pazu() {
	this.talk("The wing is yours now. The winds of this valley will carry it.");
	wait(0.2);
	this.talk("The old stone up north hums again. It calls to another time.");
}

// Stepping into the ring: the stone wakes and the hero falls back to the antik world map.
function on_stone() {
	hero.talk("The stone... it is pulling me in!");
	goto("WorldMap", "windvalley", "antik");
}
